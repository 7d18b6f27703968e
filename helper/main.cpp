// The privileged helper daemon. It answers nothing until its service lands.
#include <cstdio>

int main()
{
    std::fputs("zentrol-helper: not yet available\n", stderr);
    return 0;
}
