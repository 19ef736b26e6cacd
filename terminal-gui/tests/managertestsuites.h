#pragma once

// Each suite runs its QtTest class and returns the number of failures.
int runTerminalChannelManagerTests(int argc, char** argv);
int runManagerRadioTests(int argc, char** argv);
