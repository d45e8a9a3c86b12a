#pragma once
// The comment record of the stage library: predefined comment lines with their labels.
#include <QString>

#include <array>

struct comm_rec {
    QString label;
    QString text;
};

class o_comment_tool {
public:
    static constexpr int max_comments = 256;

    o_comment_tool();
    // Number of comment lines offered (at most max_comments).
    void set_comment_count(int n);
    int comment_count() const { return count; }
    // Labels 1 to 12 are "comment " + the number; label 0 is empty.
    const QString& label(int i) const { return labels.at(static_cast<std::size_t>(i)); }
    void clear();

    std::array<comm_rec, max_comments> comments;
    std::array<QString, 13> labels;
    std::array<std::array<QString, 3>, 3> extra; // three further triples of texts

private:
    int count = 0;
};

extern o_comment_tool* o_comment;
