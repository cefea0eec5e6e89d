// New inputs go to a scratch corpus in the working folder, ahead of the corpus
// folders given, so that runs do not grow the corpus kept in the repository.

#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    struct stat info;
    int first = 1;
    while (first < *argc && (*argv)[first][0] == '-')
        ++first;
    if (first >= *argc || stat((*argv)[first], &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    static char scratch[] = "corpus-new";
    mkdir(scratch, 0755);
    static char** args = new char*[*argc + 2];
    for (int i = 0, j = 0; i < *argc; ++i, ++j)
    {
        if (i == first)
            args[j++] = scratch;
        args[j] = (*argv)[i];
    }
    args[*argc + 1] = nullptr;
    *argc += 1;
    *argv = args;
    return 0;
}
