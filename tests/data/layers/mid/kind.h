/*
 * createKind has the Creator signature, so setCreator accepts it directly.
 */
#pragma once

int createKind();
