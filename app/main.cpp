// Temporary entry point until the start-up sequence lands.
#include <cstdio>

int main() {
    std::printf("Program completed\n");
    return 0;
}
