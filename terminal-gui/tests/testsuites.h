#pragma once

// Each suite runs its QtTest class and returns the number of failures.
int runTablesTests(int argc, char** argv);
int runWidgetTests(int argc, char** argv);
int runStartupTests(int argc, char** argv);
int runHelpersTests(int argc, char** argv);
int runMainFormTests(int argc, char** argv);
int runPanelConfigTests(int argc, char** argv);
