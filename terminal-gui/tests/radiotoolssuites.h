#pragma once

// Each suite runs its QtTest class and returns the number of failures.
int runBssTests(int argc, char** argv);
int runSelcalStoreTests(int argc, char** argv);
int runSelcallerTests(int argc, char** argv);
