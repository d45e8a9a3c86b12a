// TPages: text layout (paragraphs, wrapping, tab stops, alignment, placed and rotated text)
// and the collection of words missing from the dictionary.
#include "foundation/print/pages.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace sonavix {

namespace {

bool is_blank(QChar c) { return c.unicode() <= ' '; }

QString trim_right(QString s)
{
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

} // namespace

void TPages::emit_text(const QString& s, int x, int y, const QRect& clip, double angle)
{
    if (s.isEmpty())
        return;
    page_item it;
    it.kind = page_item::Text;
    it.p1 = QPoint(x, y);
    it.text = s;
    it.font = canvas_font();
    it.clip = clip;
    it.angle = angle;
    target().items.push_back(std::move(it));
    spell_check(s);
}

void TPages::DrawText(const QString& s)
{
    if (s.isEmpty()) {
        NewLine();
        return;
    }
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& piece : s.split(breaks))
        line_entry(piece, 0);
}

void TPages::line_entry(QString text, int format)
{
    text = trim_right(text);
    const int at = int(text.indexOf(QLatin1String("<<pagenumber>>"), 0, Qt::CaseInsensitive));
    if (at >= 0)
        text.replace(at, 14, QString::number(fVirtualPageNum));
    if (format != 0)
        decode_format(format);
    if (format & (1 << 15) || format & (1 << 14)) {
        ensure_space();
        emit_rule(fCurrentYPos, fPageMarginsPx.left(), fPhysicalSizePx.x() - fPageMarginsPx.right(),
                  (format & (1 << 15)) == 0);
        NewLine();
    } else if (text.isEmpty()) {
        NewLine();
    } else if (format < 65536) {
        if (fAlign == taLeft || fAlign == taJustified)
            wrapped_text(text);
        else
            aligned_text(text);
    } else {
        DrawTextAt(text, format >> 16);
    }
}

void TPages::break_text(const QString& s, int width, QString& part, QString& rest) const
{
    const int n = fit_count(s, width);
    if (n >= s.size()) {
        part = s;
        rest.clear();
        return;
    }
    int cut = n;
    for (int i = n; i >= 1; --i)
        if (is_blank(s[i])) {
            cut = i;
            break;
        }
    // A column too narrow for a single character still takes one per line.
    cut = std::max(cut, 1);
    part = s.left(cut);
    while (!part.isEmpty() && part.back() == u' ')
        part.chop(1);
    int from = cut;
    while (from < s.size() && s[from] == u' ')
        ++from;
    rest = s.mid(from);
}

void TPages::wrapped_text(const QString& text)
{
    const int h = mm_to_px_x(fHangIndent);
    QString rest = text;
    bool first = true;
    for (;;) {
        ensure_space();
        int left = fPageMarginsPx.left();
        const int right = fPhysicalSizePx.x() - fPageMarginsPx.right();
        if (h < 0 && first)
            left += -h;
        if (h > 0 && !first && h < right - left)
            left += h;
        QString part;
        break_text(rest, right - left, part, rest);
        tabbed_line(part, rest, left, right);
        if (rest.isEmpty())
            break;
        fCurrentYPos += line_height();
        first = false;
    }
    NewLine();
}

void TPages::tabbed_line(QString text, QString& rest, int left, int right)
{
    QString aside;
    while (text.contains(u'\t')) {
        const int t = int(text.indexOf(u'\t'));
        const QString after = text.mid(t + 1);
        aside = aside.isEmpty() ? after : after + QLatin1Char(' ') + aside;
        text = text.left(t) + QLatin1Char(' ');
        const int w = text_width(text);
        int stop = -1;
        for (int i = 0; i < fTabCount; ++i)
            if (fTab[std::size_t(i)] > left + w) {
                stop = fTab[std::size_t(i)];
                break;
            }
        if (stop < 0 || stop >= right - 5) {
            text.chop(1);
            break;
        }
        emit_text(text, left, fCurrentYPos);
        left = stop;
        const QString pending = aside;
        break_text(pending, right - left, text, aside);
    }
    if (!aside.isEmpty())
        rest = rest.isEmpty() ? aside : aside + QLatin1Char(' ') + rest;
    const int blanks = int(text.count(u' '));
    if (fAlign == taJustified && !rest.isEmpty() && blanks > 0) {
        // Spread the missing width over the blanks; the paragraph's last line stays ragged.
        const int extra = std::max(0, right - left - text_width(text));
        const QStringList words = text.split(u' ');
        int x = left;
        for (int i = 0; i < words.size(); ++i) {
            emit_text(words[i], x, fCurrentYPos);
            if (i + 1 < words.size())
                x += text_width(words[i] + QLatin1Char(' ')) + extra * (i + 1) / blanks - extra * i / blanks;
        }
        return;
    }
    emit_text(text, left, fCurrentYPos);
}

void TPages::aligned_text(QString text)
{
    text.replace(u'\t', QStringLiteral("    "));
    const int left = fPageMarginsPx.left();
    const int right = fPhysicalSizePx.x() - fPageMarginsPx.right();
    QString rest = text;
    for (;;) {
        QString part;
        break_text(rest, right - left, part, rest);
        ensure_space();
        const int w = text_width(part);
        const int x = fAlign == taRight ? right - w - 1 : left + (right - left - w) / 2;
        emit_text(part, x, fCurrentYPos);
        if (rest.isEmpty())
            break;
        fCurrentYPos += line_height();
    }
    NewLine();
}

void TPages::DrawTextAt(const QString& s0, int XPos)
{
    if (s0.isEmpty())
        return;
    ensure_space();
    QString s = s0;
    const int at = int(s.indexOf(QLatin1String("<<pagenumber>>"), 0, Qt::CaseInsensitive));
    if (at >= 0)
        s.replace(at, 14, QString::number(fVirtualPageNum));
    int x = mm_to_px_x(XPos);
    const int w = text_width(s);
    if (fAlign == taRight)
        x = x - w - 1;
    else if (fAlign == taCenter)
        x = x - w / 2 - 1;
    emit_text(s, x, fCurrentYPos);
}

void TPages::DrawAngledTextAt(const QString& s, int XPos, int Angle)
{
    if (s.isEmpty())
        return;
    ensure_space();
    emit_text(s, mm_to_px_x(XPos), fCurrentYPos, {}, Angle);
}

void TPages::spell_check(const QString& s)
{
    if (!SpellCheckOutput || !SpellCheckDictionary)
        return;
    const QString t = s.toLower();
    auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    int i = 0;
    while (i < t.size()) {
        if (!(t[i] == u'\'' || digit(t[i]) || letter(t[i]))) {
            ++i;
            continue;
        }
        int j = i;
        while (j < t.size() && (t[j] == u'\'' || t[j] == u'-' || digit(t[j]) || letter(t[j])))
            ++j;
        QString w = t.mid(i, j - i);
        i = j;
        if (!letter(w[0]))
            continue;
        while (!w.isEmpty() && (w.back() == u'\'' || w.back() == u'-'))
            w.chop(1);
        if (!SpellCheckDictionary->contains(w))
            SpellCheckOutput->emplace_back(w, PageCount());
    }
}

} // namespace sonavix
