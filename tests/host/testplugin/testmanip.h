#pragma once

// Registers "Test Manip" in "Manipulators"; called from the entry point.
void RegisterTestManipulator();
