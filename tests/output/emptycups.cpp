// A library that takes the print service's library's name but has none of
// its functions: printing support installed incompletely.
extern "C" int cennikNotTheCupsLibrary()
{
    return 0;
}
