// The program of a layer check: its only job is to be linked with every object of one library and
// the libraries that library declares (see contivo_layer_checks in cmake/Contivo.cmake).
int main()
{
    return 0;
}
