#pragma once

// Program entry of the station: arguments, single instance, windows, message loop.
int runStation(int argc, char **argv);
