/*
 * Takes the creator as a pointer, so low includes no higher layer.
 */
#pragma once

using Creator = int (*)();

Creator setCreator(Creator creator);
int createChild();
