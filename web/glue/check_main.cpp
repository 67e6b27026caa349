// The native side of the browser test's checks: one line per case on
// standard input, "row width height t ease reverse mirror seed", answered by
// the checksums web_check gives in the browser. With "--fps WxH SECONDS":
// frames per second of every row, as web_fps measures them in the browser.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "web/glue/stage.h"

int main(int argc, char **argv) {
    web::Stage stage;
    int width, height;
    if (argc == 4 && std::string(argv[1]) == "--fps" && std::sscanf(argv[2], "%dx%d", &width, &height) == 2) {
        stage.Resize(width, height);
        for (int row = 0; row < GetTransCount(); ++row)
            std::printf("%s %.1f\n", GetTransInfo(row)->name,
                        web::FramesPerSecond(stage, *GetTransInfo(row), std::atof(argv[3])));
        return 0;
    }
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
