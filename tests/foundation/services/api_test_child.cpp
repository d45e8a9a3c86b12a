// Small program that the process-start tests run: "exit N" ends with code N, "record FILE ARGS..."
// writes its working folder and then each argument on its own line into FILE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 20;
        char cwd[4096];
        std::fprintf(f, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
        for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
        return 0;
    }
    return 10;
}
