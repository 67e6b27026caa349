// Prints the render digests of the native build.
#include "golden/digest.h"

int main() {
    return efx::golden::PrintDigests([](int32_t i) { return GetTransInfo(i); }, stdout) > 0 ? 0 : 1;
}
