#include "Benchmarks/Support/FullSet.h"

#include <cstring>
#include <vector>

namespace
{
// A function-local list: the instances register during static
// initialisation, in whatever order the translation units run it.
std::vector<void (*)()>& Registrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}
}

FullSetRows::FullSetRows(void (*registerRows)())
{
    Registrations().push_back(registerRows);
}

void RegisterFullSetRowsIfAsked(int* argc, char** argv)
{
    bool asked = false;
    int kept = 1;
    for (int i = 1; i < *argc; ++i)
    {
        if (strcmp(argv[i], "--full_set") == 0)
            asked = true;
        else
            argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    *argc = kept;
    if (!asked)
        return;
    for (void (*registerRows)() : Registrations())
        registerRows();
}
