// ERASEFX_ISA set for a test's scope, to run one instruction-set path.
#pragma once

#include <cstdlib>
#include <string>

#include "frame/isa.h"

namespace efx::test {

// Sets ERASEFX_ISA (unsets it for null) for the scope and puts the previous
// value back.
class ForcedIsa {
public:
    explicit ForcedIsa(Isa isa) : ForcedIsa(IsaName(isa)) {}
    explicit ForcedIsa(const char *value) {
        if (const char *old = std::getenv("ERASEFX_ISA")) old_ = old, had_ = true;
        if (value)
            setenv("ERASEFX_ISA", value, 1);
        else
            unsetenv("ERASEFX_ISA");
    }
    ~ForcedIsa() {
        if (had_)
            setenv("ERASEFX_ISA", old_.c_str(), 1);
        else
            unsetenv("ERASEFX_ISA");
    }

private:
    std::string old_;
    bool had_ = false;
};

}  // namespace efx::test
