// Linked with every object of the core library and nothing of the window
// code: that it links at all is the test.
int main()
{
    return 0;
}
