/*
 * Declares the step that connects mid's creator to low's factory.
 */
#pragma once

void registerKinds();
