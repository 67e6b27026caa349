// The native side of the browser test's checks: one line per case on
// standard input, "row width height t ease reverse mirror seed", answered by
// the checksums web_check gives in the browser.
#include <iostream>
#include <sstream>
#include <string>

#include "web/glue/stage.h"

int main() {
    web::Stage stage;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int row, width, height, reverse;
        double t;
        unsigned long long seed;
        std::string ease, mirror;
        if (!(in >> row >> width >> height >> t >> ease >> reverse >> mirror >> seed)) {
            std::cerr << "malformed case: " << line << "\n";
            return 2;
        }
        std::string error;
        const std::string sums = web::CheckFrame(stage, row, width, height, t, ease, reverse != 0, mirror, seed, error);
        if (sums.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << sums << "\n";
    }
    return 0;
}
