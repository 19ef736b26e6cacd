#pragma once

// Each suite runs its QtTest class and returns the number of failures.
int runGeneralSettingsTests(int argc, char** argv);
int runTerminalChannelTests(int argc, char** argv);
int runManagerSessionTests(int argc, char** argv);
