// Linked with every object of the platform's system half and nothing above
// it, for the Windows build, whose system files no test program links alone:
// an object that names the widgets or the windows fails to link here.
int main()
{
    return 0;
}
