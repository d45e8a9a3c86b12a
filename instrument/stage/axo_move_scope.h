#pragma once
// Inside of the stage controller: one move request. The outermost request starts with no cancel
// pending, so a stop ends only the move it was meant for.
#include "instrument/stage/k_axo.h"

class TaxoMoveScope {
public:
    explicit TaxoMoveScope(Taxo& t) : t_(t)
    {
        if (t_.move_depth_++ == 0)
            t_.movecanceled = false;
    }
    ~TaxoMoveScope() { --t_.move_depth_; }
    TaxoMoveScope(const TaxoMoveScope&) = delete;
    TaxoMoveScope& operator=(const TaxoMoveScope&) = delete;

private:
    Taxo& t_;
};
