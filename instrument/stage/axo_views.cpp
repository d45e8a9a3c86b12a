#include "instrument/stage/axo_views.h"

namespace {
TaxoViewsFactory& factory_slot()
{
    static TaxoViewsFactory f;
    return f;
}
} // namespace

TaxoHeadless::TaxoHeadless() { axes[2].maxpath = 200; }

axis_settings TaxoHeadless::axis_values(int achse) const
{
    if (achse < 1 || achse > 3)
        return {};
    return axes[static_cast<std::size_t>(achse - 1)];
}

void set_taxo_views_factory(TaxoViewsFactory f) { factory_slot() = std::move(f); }

const TaxoViewsFactory& taxo_views_factory() { return factory_slot(); }
