#include "controlguistartup.h"

int main(int argc, char** argv)
{
    return runControlGui(argc, argv);
}
