#include "app/application.h"

int main(int argc, char** argv)
{
    return tudod::run(argc, argv);
}
