/*
 * Keeps comment lines with their labels and a bounded count of those offered.
 */
#include "stagelib/small/u_comment_form.h"

#include <algorithm>

o_comment_tool* o_comment = nullptr;

o_comment_tool::o_comment_tool()
{
    clear();
    // Label 0 stays empty, so number and index agree.
    for (int i = 1; i <= 12; ++i)
        labels[static_cast<std::size_t>(i)] = QStringLiteral("comment ") + QString::number(i);
}

// 300 becomes 256, -1 becomes 0.
void o_comment_tool::set_comment_count(int n) { count = std::clamp(n, 0, max_comments); }

void o_comment_tool::clear()
{
    for (comm_rec& c : comments)
        c = comm_rec{};
    count = 0;
}
