/*
 * Turns one run's report bytes and its RunRecord into a single HTML string. relazione() writes the
 * page frame and appends the sections in reading order: answers, section check, drag iteration,
 * results, drawings, method, transcript. The section builders take their numbers from the record
 * and quote the dialogue's screens by cutting Span ranges out of the report, so the spans must
 * refer to that same report string. text() and written() return markup that is already escaped,
 * and escaping it again would show the entities as letters. The SVG parts are computed in user
 * units and styled through class names defined in kStyle.
 */
#include "check/relazione.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "check/hydraulics.h"
#include "check/prompts.h"
#include "console/output/report.h"

namespace check {

namespace {

using Lines = std::vector<std::string>;

// The report's lines, without their line ends.
Lines splitLines(const std::string& report) {
    // Accepts LF and CR LF ends, mixed or not. A last line without an end still counts, and a
    // final line end adds no empty line: "a\r\n\nb" gives "a", "" and "b".
    Lines lines;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        // The test end > at comes first so that an empty line does not look at the byte before it,
        // which belongs to the previous line or lies before the string. One CR is dropped, and
        // others stay in the line.
        size_t cut = end > at && report[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(report.substr(at, cut - at));
        at = end + 1;
    }
    return lines;
}

// The program's own text (UTF-8) for the document: no character of it markup.
std::string escape(const std::string& utf8) {
    // Works byte by byte. This suits UTF-8 because the bytes of a multi-byte character are all
    // above the ASCII range and match none of the cases.
    std::string escaped;
    for (char c : utf8) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        // An HTML parser turns a bare carriage return into a line feed, so it is written as a
        // reference to survive.
        case '\r': escaped += "&#13;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Text from the dialogue (console bytes: what the user typed among them)
// as the console shows it, and no byte of it markup.
std::string text(const std::string& bytes) { return escape(console::asShownUtf8(bytes)); }

// A number of the dialogue's in the document's own text: its digits with
// the Italian decimal comma.
std::string italian(const std::string& digits) {
    // Changes the dots and nothing else, so "1.5e-05" becomes "1,5e-05". The result is plain text,
    // not markup. The overload for Printed escapes it, and callers of this one must do so where
    // the text needs it.
    std::string shown = digits;
    for (char& c : shown)
        if (c == '.') c = ',';
    return shown;
}
std::string italian(const Printed& number) { return text(italian(number.text)); }

// The dialogue's words (ASCII: "Velocita'", "e'", "kN/m^3") in the
// document's own text: accented letters and a superscript three, in UTF-8.
std::string written(const std::string& ascii) {
    // Each key is exactly two bytes long, because the loop below compares two bytes and skips two.
    // A longer key would not match.
    static const struct {
        const char* from;
        const char* to;
    } kSpellings[] = {{"a'", "\xC3\xA0"}, {"e'", "\xC3\xA8"}, {"i'", "\xC3\xAC"},
                      {"o'", "\xC3\xB2"}, {"u'", "\xC3\xB9"}, {"^3", "\xC2\xB3"}};
    std::string shown;
    for (size_t i = 0; i < ascii.size(); ++i) {
        bool replaced = false;
        for (const auto& s : kSpellings) {
            // The length test leaves a last lone character to be copied as it is. In "Velocita'
            // di" the pair a' is followed by a blank and becomes one accented letter; in "a'b" it
            // is followed by a letter and stays. The ^3 key has no apostrophe, so it is replaced
            // wherever it stands.
            if (i + 1 >= ascii.size() || ascii.compare(i, 2, s.from) != 0) continue;
            // An apostrophe stands for an accent only at a word's end.
            const bool atWordEnd = s.from[1] != '\'' || i + 2 == ascii.size() || ascii[i + 2] == ' ' || ascii[i + 2] == ',';
            if (atWordEnd) {
                shown += s.to;
                // Steps over the second byte of the pair; the loop's own increment steps over the
                // first.
                ++i;
                replaced = true;
                break;
            }
        }
        if (!replaced) shown += ascii[i];
    }
    // Escaping comes last. Done first, it would turn the apostrophes into &#39; and no accent
    // would be found.
    return escape(shown);
}

// A prompt's range ("0.30-0.50") in the document's own text: decimal
// commas and an en dash.
std::string range(const std::string& given) {
    // "0.30-0.50" becomes "0,30–0,50". Each hyphen is taken as the separator, so the form suits
    // ranges whose bounds carry no minus sign.
    std::string shown;
    for (char c : italian(given)) shown += c == '-' ? std::string("\xE2\x80\x93") : std::string(1, c);
    return escape(shown);  // UTF-8 already
}

// The relation of two numbers as the document shows them: = where their
// digits are the same, otherwise < or >.
const char* relation(const Printed& a, const Printed& b) {
    // The digits are compared before the values. Two floats that differ beyond the printed digits
    // would otherwise read as "0,3 < 0,3". If neither value is greater, as with a NaN, the answer
    // is "=". The signs come back as entities, ready to append without escaping.
    return a.text == b.text ? "=" : a.value < b.value ? "&lt;" : a.value > b.value ? "&gt;" : "=";
}

// Whether an answer lies outside the range its prompt names ("0.30-0.50").
bool outsideRange(const Answer& a) {
    // Expects the prompt's range as low-high with one hyphen between two non-negative numbers. A
    // prompt with "" has no hyphen, and its answers are not judged.
    const std::string range = a.prompt->range;
    const size_t dash = range.find('-');
    if (dash == std::string::npos) return false;
    // "0.30-0.50" is cut at index 4 into 0.30 and 0.50. The bounds are doubles and the answer a
    // float: 0.3 as a float is about 0.300000012, so an answer equal to the lower bound still
    // passes. The upper bounds in use, 0.5 and 26.5, are exact in both types.
    const double low = std::atof(range.substr(0, dash).c_str()), high = std::atof(range.substr(dash + 1).c_str());
    // Written as a negation so that a NaN, which fails both comparisons, counts as outside.
    return !(a.value.value >= low && a.value.value <= high);
}

// The answer as the check used it, and the text typed beside it where that
// differs.
std::string used(const Answer& a) {
    // The copy is trimmed for the comparison alone, so blanks around the number do not count as a
    // difference. Where there is one, the text is shown from a.typed with its blanks.
    std::string typed = a.typed;
    while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.erase(0, 1);
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
    std::string html = italian(a.value);
    // Typing "0.30" for a value printed as "0.3" gives "0,3 (scritto: 0.30)". The typed text keeps
    // its own decimal point, since it quotes the user.
    if (typed != a.value.text) html += " (scritto: " + text(a.typed) + ")";
    if (outsideRange(a)) html += " &#8211; fuori dal campo indicato";
    return html;
}

// A span of the transcript, as preformatted text.
std::string block(const std::string& report, const Span& span) {
    // The span must lie within this report: substr throws if from is past its end. An empty span
    // gives an empty pre element. Lines are escaped one at a time and joined with a plain line
    // feed, whatever ends the report uses.
    std::string html = "<pre>";
    for (const std::string& line : splitLines(report.substr(span.from, span.to - span.from))) html += text(line) + "\n";
    return html + "</pre>\n";
}

// A coordinate with two decimals, whatever the locale.
std::string coordinate(double value) {
    // Rounds to whole hundredths and prints integers, because the decimal separator of a printed
    // double follows the locale while SVG needs a point. -3.456 becomes -346 and then "-3.46". The
    // value must be finite and small enough for a long long; both plot functions test their
    // numbers for this before drawing.
    long long hundredths = std::llround(value * 100);
    // The sign is kept apart because the integer division loses it for small values: -0.05 gives
    // -5, whose whole part is 0, and must still print as "-0.05".
    std::string sign = hundredths < 0 ? "-" : "";
    hundredths = std::llabs(hundredths);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lld.%02lld", hundredths / 100, hundredths % 100);
    return sign + digits;
}

// An SVG line from (x1, y1) to (x2, y2) of class `kind`, with an id where given.
std::string svgLine(double x1, double y1, double x2, double y2, const char* kind, const char* id = nullptr) {
    // The class and the id go into the markup unescaped, so callers pass literals. A null id
    // leaves the attribute out.
    return std::string("<line") + (id ? std::string(" id=\"") + id + "\"" : "") + " x1=\"" + coordinate(x1) +
           "\" y1=\"" + coordinate(y1) + "\" x2=\"" + coordinate(x2) + "\" y2=\"" + coordinate(y2) + "\" class=\"" +
           kind + "\"/>\n";
}

// Writes a row for each answer in the order given, repeated B and H included, and puts a check's
// verdict row right under the H that completed its section.
std::string dataSection(const RunRecord& record) {
    std::string html =
        "<h2>1. Dati</h2>\n<table>\n<tr><th>Grandezza</th><th>Simbolo</th><th>Unit\xC3\xA0</th>"
        "<th>Campo indicato</th><th>Risposta</th></tr>\n";
    int attempt = 0;
    // Each section's check goes below the answer of its H: the checks in
    // the order of those answers, taken as the answers go (one pass over
    // both, for any number of sections).
    std::vector<const SectionCheck*> checks;
    for (const SectionCheck& check : record.sections) checks.push_back(&check);
    // Pointers are sorted so the record stays untouched and no check is copied. The stable sort
    // keeps the record's order among checks that share the same H answer.
    std::stable_sort(checks.begin(), checks.end(),
                     [](const SectionCheck* a, const SectionCheck* b) { return a->depth < b->depth; });
    size_t nextCheck = 0;
    const Printed& u = record.answered(kReductionPrompt);
    for (size_t i = 0; i < record.answers.size(); ++i) {
        const Answer& a = record.answers[i];
        const Prompt& p = *a.prompt;
        std::string what = p.what;
        // Prompts are told apart by address, as in RunRecord::answered(), so answers must point at
        // the constants of prompts.h and not at copies. The counter moves on at a B, and the H
        // after it reuses the number: B, H, B, H are labelled 1, 1, 2, 2.
        if (&p == &kWidthPrompt) what += " (sezione " + std::to_string(++attempt) + ")";
        if (&p == &kDepthPrompt) what += " (sezione " + std::to_string(attempt) + ")";
        html += "<tr><td>" + written(what) + "</td><td>" + text(p.symbol) + "</td><td>" + written(p.unit) + "</td><td>" +
                (*p.range != '\0' ? range(p.range) : "&#8211;") + "</td><td class=\"numero\">" +
                used(a) + "</td></tr>\n";
        // nextCheck only moves forward, so the work grows with answers plus checks, not with their
        // product. A check whose depth index lies past the last answer gets no row.
        for (; nextCheck < checks.size() && checks[nextCheck]->depth <= i; ++nextCheck) {
            const SectionCheck& check = *checks[nextCheck];
            if (check.depth != i) continue;
            html += std::string("<tr class=\"") + (check.accepted ? "accettata" : "rifiutata") +
                    "\"><td colspan=\"5\">" + (check.accepted ? "Sezione accettata" : "Sezione rifiutata") +
                    ": Q/A = " + italian(check.velocity) + " m/s " + relation(check.velocity, u) +
                    " u = " + italian(u) + " m/s, verifica " +
                    (check.accepted ? "soddisfatta" : "non soddisfatta") + "</td></tr>\n";
        }
    }
    return html + "</table>\n";
}

// The drag coefficient per pass, to scale, the last pass marked.
std::string dragPlot(const RunRecord& record) {
    // The two vectors grow together, so one index names the same pass in both: cd places the
    // point, printed labels it with the digits the dialogue showed.
    std::vector<float> cd;
    std::vector<std::string> printed;
    for (const DragPass& pass : record.drag) {
        cd.push_back(pass.CD.value);
        printed.push_back(italian(pass.CD.text));
    }
    // An infinity or NaN would spoil the scale and cannot be turned into a coordinate, so a
    // sentence replaces the plot. A run with no passes takes the same way out, which keeps front()
    // and back() below valid.
    if (cd.empty() || !std::all_of(cd.begin(), cd.end(), [](float x) { return std::isfinite(x); }))
        return "<p>Il coefficiente CD non \xC3\xA8 sempre un numero finito: nessun grafico.</p>\n";
    double low = *std::min_element(cd.begin(), cd.end()), high = *std::max_element(cd.begin(), cd.end());
    // Equal values would make y() divide by zero. Widening the range by 0.5 each way centres them:
    // a single CD of 0.4 gets the range -0.1 to 0.9 and lies at y = 20 + 160 * 0.5 = 100.
    if (high - low < 1e-9) low -= 0.5, high += 0.5;
    const double left = 60, top = 20, width = 420, height = 160;
    // Spreads the passes evenly from x = 60 to x = 480. One pass alone goes to the middle, 270,
    // since size() - 1 would be a zero divisor.
    auto x = [&](size_t pass) {
        return left + (cd.size() == 1 ? width / 2 : width * double(pass) / double(cd.size() - 1));
    };
    // SVG's y grows downwards, so the highest CD lies at 20 and the lowest at 180, on the axis.
    auto y = [&](double value) { return top + height * (high - value) / (high - low); };
    std::string svg = "<svg class=\"grafico\" viewBox=\"0 0 520 230\" role=\"img\" aria-label=\"CD a ogni passo\">\n";
    svg += svgLine(left, top + height, left + width, top + height, "asse");
    svg += svgLine(left, top, left, top + height, "asse");
    std::string points;
    for (size_t i = 0; i < cd.size(); ++i) {
        if (i > 0) points += ' ';
        points += coordinate(x(i)) + "," + coordinate(y(cd[i]));
    }
    svg += "<polyline points=\"" + points + "\" class=\"linea\"/>\n";
    for (size_t i = 0; i < cd.size(); ++i) {
        const std::string label = i < printed.size() ? printed[i] : "";
        svg += "<circle cx=\"" + coordinate(x(i)) + "\" cy=\"" + coordinate(y(cd[i])) + "\" r=\"3\"" +
               (i + 1 == cd.size() ? " class=\"ultimo\"" : "") + "><title>passo " + std::to_string(i + 1) +
               ": CD=" + label + "</title></circle>\n";
    }
    // Labels the two ends of the curve: the first value left of the axis at its point's height,
    // the last one just above its point. The other values appear as tooltips from the title
    // elements.
    if (!printed.empty()) {
        svg += "<text x=\"" + coordinate(left - 6) + "\" y=\"" + coordinate(y(cd.front()) + 4) +
               "\" class=\"a-destra\">" + printed.front() + "</text>\n";
        svg += "<text x=\"" + coordinate(x(cd.size() - 1)) + "\" y=\"" + coordinate(y(cd.back()) - 8) +
               "\" class=\"a-destra\">" + printed[std::min(printed.size(), cd.size()) - 1] + "</text>\n";
    }
    svg += "<text x=\"" + coordinate(left + width / 2) + "\" y=\"" + coordinate(top + height + 30) +
           "\" class=\"centro\">passo (1&#8211;" + std::to_string(cd.size()) + "); " +
           (record.settled ? "all&#39;ultimo il calcolo converge"
                            : "all&#39;ultimo il calcolo si ferma senza convergere") +
           "</text>\n";
    return svg + "</svg>\n";
}

std::string dragSection(const std::string& report, const RunRecord& record) {
    std::string html = "<h2>3. Velocit\xC3\xA0 di caduta e coefficiente di resistenza</h2>\n";
    // The 0,005 is fixed prose here, in kMethod and, for the length step, in resultsSection(). A
    // change to the calculation does not reach these texts by itself.
    html +=
        "<p>Il coefficiente CD si ricalcola finch\xC3\xA9 due valori successivi differiscono di pi\xC3\xB9 di 0,005;"
        " ogni riga \xC3\xA8 un passo.</p>\n";
    html += block(report, record.dragTable);
    const size_t passes = record.drag.size();
    // The guard keeps back() from being called on an empty vector. With no passes the sentence is
    // left out, and dragPlot() puts its own notice in place of the plot.
    if (passes > 0)
        html += std::string("<p class=\"esito\">") + (record.settled ? "Il calcolo converge" : "Il calcolo non converge") +
                " dopo " + std::to_string(passes) + (passes == 1 ? " passo" : " passi") + ": CD = " +
                italian(record.drag.back().CD) + (record.settled ? "." : "; i risultati che seguono ne dipendono.") +
                "</p>\n";
    return html + dragPlot(record);
}

// One dimension line: from (x1, y1) to (x2, y2), with its text beside it.
std::string dimension(double x1, double y1, double x2, double y2, const std::string& label, bool vertical) {
    // The label is inserted as it stands, so it must already be escaped. The vertical flag does
    // not turn the line; it chooses the direction of the ticks and whether the text goes left of
    // the middle or below it, and must agree with the points given.
    std::string svg = svgLine(x1, y1, x2, y2, "quota");
    for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}})  // the ticks at its ends
        svg += vertical ? svgLine(x - 4, y, x + 4, y, "quota") : svgLine(x, y - 4, x, y + 4, "quota");
    if (vertical)
        svg += "<text x=\"" + coordinate(x1 - 6) + "\" y=\"" + coordinate((y1 + y2) / 2 + 4) +
               "\" class=\"a-destra\">" + label + "</text>\n";
    else
        svg += "<text x=\"" + coordinate((x1 + x2) / 2) + "\" y=\"" + coordinate(y1 + 16) + "\" class=\"centro\">" +
               label + "</text>\n";
    return svg;
}

// The chamber to scale: the longitudinal section, with the design
// particle's path from the surface at the inlet to the floor at L, and the
// plan.
std::string drawings(const RunRecord& record, const std::string& width, const std::string& depth) {
    const double B = record.answered(kWidthPrompt).value, H = record.answered(kDepthPrompt).value, L = record.L.value,
                 Ltot = record.Ltot.value;
    const std::string length = italian(record.L), total = italian(record.Ltot);
    // Both scales divide by these lengths, and coordinate() needs finite input. If one of them is
    // zero, negative or not finite, the whole of section 5 is left out and the document goes on
    // with the method.
    for (double v : {B, H, L, Ltot})
        if (!(v > 0) || !std::isfinite(v)) return "";
    const double left = 150, top = 20, room = 460;
    std::string html = "<h2>5. Il dissabbiatore in scala</h2>\n<figure>\n";  // each drawing a figure
    // One factor serves both axes, which keeps the proportions true. Ltot = 10 and H = 2 give
    // min(46, 100) = 46, a drawing of 460 by 92; Ltot = 2 and H = 1 give min(230, 200) = 200, so
    // the height limit decides and it is 400 by 200.
    double s = std::min(room / Ltot, 200 / H);
    double w = Ltot * s, h = H * s;
    // The viewBox follows the drawing's size. The 70 units below it hold two dimension lines, at
    // 14 and 44, whose texts sit 16 lower, the last at 60. Another line there needs more room.
    html += "<svg class=\"disegno\" viewBox=\"0 0 " + coordinate(left + w + 30) + " " + coordinate(top + h + 70) +
            "\" role=\"img\" aria-label=\"Sezione longitudinale in scala\">\n";
    html += "<rect id=\"sezione-acqua\" x=\"" + coordinate(left) + "\" y=\"" + coordinate(top) + "\" width=\"" +
            coordinate(w) + "\" height=\"" + coordinate(h) + "\" class=\"acqua\"/>\n";
    html += svgLine(left, top + h, left + w, top + h, "fondo");
    html += svgLine(left + L * s, top, left + L * s, top + h, "limite");
    html += svgLine(left, top, left + L * s, top + h, "traiettoria", "traiettoria");
    html += dimension(left - 10, top, left - 10, top + h, "H = " + depth + " m", true);
    html += dimension(left, top + h + 14, left + L * s, top + h + 14, "L = " + length + " m", false);
    html += dimension(left, top + h + 44, left + w, top + h + 44, "Ltot = L + H = " + total + " m", false);
    html +=
        "</svg>\n<figcaption>Sezione longitudinale: la particella di progetto entra alla superficie e tocca il"
        " fondo alla fine della lunghezza L (tratteggio); la lunghezza totale \xC3\xA8 Ltot = L + H.</figcaption>\n"
        "</figure>\n<figure>\n";
    // The scale is worked out again with B in place of H, so the two figures can differ in scale:
    // with Ltot = 10, H = 2 and B = 5 the section uses 46 and the plan 40.
    s = std::min(room / Ltot, 200 / B);
    w = Ltot * s, h = B * s;
    html += "<svg class=\"disegno\" viewBox=\"0 0 " + coordinate(left + w + 30) + " " + coordinate(top + h + 40) +
            "\" role=\"img\" aria-label=\"Pianta in scala\">\n";
    html += "<rect id=\"pianta\" x=\"" + coordinate(left) + "\" y=\"" + coordinate(top) + "\" width=\"" +
            coordinate(w) + "\" height=\"" + coordinate(h) + "\" class=\"acqua\"/>\n";
    html += dimension(left - 10, top, left - 10, top + h, "B = " + width + " m", true);
    html += dimension(left, top + h + 14, left + w, top + h + 14, "Ltot = " + total + " m", false);
    html += "</svg>\n<figcaption>Pianta: larghezza B per la lunghezza totale Ltot.</figcaption>\n</figure>\n";
    return html;
}

std::string resultsSection(const std::string& report, const RunRecord& r) {
    // The value member is a reference into the record, so the rows must not outlive this call.
    struct Row {
        const char* name;
        const char* what;
        const Printed& value;
        const char* unit;
    } rows[] = {
        {"W", "velocit\xC3\xA0 di caduta in acqua ferma", r.W, "m/s"},
        {"V", "velocit\xC3\xA0 di caduta della particella in moto", r.V, "m/s"},
        {"L", "lunghezza della zona utile", r.L, "m"},
        {"T", "tempo di caduta (H/V)", r.T, "s"},
        {"T'", "tempo di percorrenza", r.travelTime, "s"},
        {"Ltot", "lunghezza totale (L + H)", r.Ltot, "m"},
    };
    std::string html = "<h2>4. Risultati</h2>\n";
    if (!r.settled)
        html +=
            "<p class=\"esito\">Il coefficiente CD non si \xC3\xA8 stabilizzato: i risultati che seguono usano"
            " l&#39;ultimo valore calcolato.</p>\n";
    html +=
        "<table>\n<tr><th>Grandezza</th><th>Simbolo</th><th>Valore</th>"
        "<th>Unit\xC3\xA0</th></tr>\n";
    // The descriptions are UTF-8 literals and go through escape(); text() is for console bytes and
    // would convert them a second time.
    for (const Row& row : rows)
        html += "<tr><td>" + escape(row.what) + "</td><td>" + text(row.name) + "</td><td class=\"numero\">" +
                italian(row.value) + "</td><td>" + text(row.unit) + "</td></tr>\n";
    html += "</table>\n";
    // The results screen as the program printed it, its legend aside.
    html += block(report, r.velocities);
    html += block(report, r.firstApproximation);
    html += block(report, r.shortened);
    // The length check as the program decides it: T' and T in whole seconds.
    const int rounded = roundToInt16(r.travelTime.value), limit = roundToInt16(r.T.value);
    // The wording follows the whole seconds, with the unrounded figures beside them. 13 s against
    // 12 s reads "supera ancora" and adds that the step no longer shortens L; 12 against 12 reads
    // "è pari a".
    html += "<p class=\"esito\">Per L = " + italian(r.L) + " m il tempo di percorrenza T&#39; = " +
            italian(r.travelTime) + " s (" + std::to_string(rounded) + " s) " +
            (rounded > limit ? "supera ancora" : rounded == limit ? "\xC3\xA8 pari a" : "\xC3\xA8 minore di") +
            " T = " + italian(r.T) + " s (" + std::to_string(limit) + " s)" +
            (rounded > limit ? ": il passo di 0,005 m non accorcia pi\xC3\xB9 L." : ".") + " Lunghezza totale Ltot = L + H = " +
            italian(r.Ltot) + " m.</p>\n";
    return html;
}

// Every formula the program computes, in ordinary notation, with its
// constants and what each symbol means.
const char kMethod[] =
    "<h2>6. Metodo di calcolo</h2>\n<p>Le formule come le calcola il programma, nell&#39;ordine: Q in l/s, u,"
    " W e V in m/s, B, H, L e Ltot in m, D in mm, GS in kN/m\xC2\xB3, i tempi in s.</p>\n<ul>\n"
    "<li>Sezione utile A = B \xC2\xB7 H (m\xC2\xB2) e velocit\xC3\xA0 nella sezione Q/A = 0,001 \xC2\xB7 Q / A;"
    " la sezione \xC3\xA8 accettata se Q/A \xE2\x89\xA4 u.</li>\n"
    "<li>Velocit\xC3\xA0 di caduta in acqua ferma W = \xE2\x88\x9A[(4 \xC2\xB7 1000 \xC2\xB7 GS \xE2\x88\x92"
    " \xCE\xB3w) \xC2\xB7 0,001 \xC2\xB7 D / (3000 \xC2\xB7 CD)], con \xCE\xB3w = 9,81 kN/m\xC2\xB3 il peso"
    " specifico dell&#39;acqua.</li>\n"
    "<li>Numero di Reynolds RE = 1000 \xC2\xB7 D \xC2\xB7 W, cio\xC3\xA8 W \xC2\xB7 d / \xCE\xBD con d = 0,001"
    " \xC2\xB7 D il diametro in m e \xCE\xBD = 10<sup>\xE2\x88\x92" "6</sup> m\xC2\xB2/s la viscosit\xC3\xA0"
    " cinematica dell&#39;acqua.</li>\n"
    "<li>Coefficiente di resistenza CDP = 24 / RE per RE &lt; 1; 18,5 / RE<sup>0,6</sup> per 1 \xE2\x89\xA4 RE &lt;"
    " 1000; 0,4 per RE \xE2\x89\xA5 1000. Si parte da CD = 0,4 e si ripete con CD = CDP finch\xC3\xA9 |CD"
    " \xE2\x88\x92 CDP| &gt; 0,005 (al pi\xC3\xB9 100 passi, o finch\xC3\xA9 CDP torna a un valore gi\xC3\xA0"
    " avuto).</li>\n"
    "<li>Velocit\xC3\xA0 di caduta della particella in moto V = W \xE2\x88\x92 u / (2,3 \xC2\xB7 H + 5,7).</li>\n"
    "<li>Lunghezza di prima approssimazione L = u \xC2\xB7 H / V, tempo di caduta T = H / V, tempo di percorrenza"
    " T&#39; = L / (Q/A) = L \xC2\xB7 A / (0,001 \xC2\xB7 Q).</li>\n"
    "<li>L si accorcia di 0,005 m alla volta finch\xC3\xA9 T&#39;, arrotondato al secondo, supera T arrotondato al"
    " secondo.</li>\n"
    "<li>Lunghezza totale Ltot = L + H.</li>\n</ul>\n";

// The class names here are the ones the functions above write into the markup, so renaming one
// means changing both places. td.numero keeps white space because an answer may be quoted with the
// blanks typed around it. The print rules start the transcript on a new page and ask the browser
// not to split tables and drawings.
const char kStyle[] =
    "body{font-family:\"DejaVu Serif\",Georgia,serif;max-width:46em;margin:1.5em auto;padding:0 1em;color:#111;"
    "background:#fff;line-height:1.35}"
    "h1{font-size:1.5em;margin-bottom:.2em}h2{font-size:1.15em;margin-top:1.4em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse;width:100%}th,td{border:1px solid #bbb;padding:.15em .4em;text-align:left;"
    "vertical-align:top}td.numero{font-family:\"DejaVu Sans Mono\",monospace;white-space:pre}"
    "tr.rifiutata td{background:#fbeaea}tr.accettata td{background:#eaf5ea}"
    "pre,code{font-family:\"DejaVu Sans Mono\",Consolas,monospace;font-size:.8em}pre{white-space:pre;"
    "overflow-x:auto;margin:.4em 0}.esito{font-weight:bold}figure{margin:0}svg{display:block;max-width:100%;"
    "height:auto;margin:.5em 0}figcaption{font-size:.9em;margin-bottom:1em}"
    ".acqua{fill:#cfe3f5;stroke:#245}.fondo{stroke:#642;stroke-width:3}.limite{stroke:#888;stroke-dasharray:4 3}"
    ".traiettoria{stroke:#b00;stroke-width:2;stroke-dasharray:6 3}.quota{stroke:#000;stroke-width:1}"
    ".asse{stroke:#000}.linea{fill:none;stroke:#245;stroke-width:1.5}circle{fill:#245}circle.ultimo{fill:#b00}"
    "svg.grafico{width:26em}svg text{font-family:\"DejaVu Sans\",sans-serif;font-size:12px}.a-destra{text-anchor:end}"
    ".centro{text-anchor:middle}.trascrizione pre{font-size:.7em}"
    "@page{size:A4;margin:14mm}@media print{body{margin:0;max-width:none;font-size:10pt}"
    "h2{break-after:avoid}figure,table,svg{break-inside:avoid}.trascrizione{break-before:page}}";

}  // namespace

// localtime returns null for a time it cannot convert, and the result is then an empty string. Its
// tm lies in storage shared with later calls, so the fields are formatted at once. tm_mon 11 and
// tm_year 126 print as 12/2026.
std::string runDate(std::time_t when) {
    char date[64] = "";
    if (const std::tm* local = std::localtime(&when))
        std::snprintf(date, sizeof date, "%02d/%02d/%04d, ore %02d:%02d", local->tm_mday, local->tm_mon + 1,
                      local->tm_year + 1900, local->tm_hour, local->tm_min);
    return date;
}

// The record must come from the run that wrote this report, or the quoted screens are cut in the
// wrong places. program must not be null, since a std::string is built from it.
std::string relazione(const std::string& report, const RunRecord& record, const char* program,
                      const std::string& date) {
    // The accepted section's, as the check used them.
    const std::string width = italian(record.answered(kWidthPrompt)), depth = italian(record.answered(kDepthPrompt));
    // The policy in the head blocks scripts and loaded resources and allows inline style alone. An
    // image, font file or script added to the document would not work unless the policy changed
    // too.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Relazione di calcolo: verifica di un dissabbiatore longitudinale ideale</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<main>\n<h1>Verifica di un dissabbiatore longitudinale ideale</h1>\n";
    html += "<p>Relazione di calcolo con l&#39;impostazione elementare, prodotta da " + escape(program) +
            ".<br>Verifica eseguita il <span id=\"data\">" + escape(date) + "</span>.</p>\n";
    html += dataSection(record);
    html +=
        "<h2>2. Verifica della sezione di riduzione</h2>\n<p>La velocit\xC3\xA0 nella sezione, Q/A, non deve"
        " superare u: si cambiano B e H finch\xC3\xA9 la verifica \xC3\xA8 soddisfatta.</p>\n";
    html += block(report, record.sectionScreen);
    html += dragSection(report, record);
    // A result that means nothing replaces the results table and the drawings with the program's
    // own line. The heading keeps its number 4, and the method stays number 6 although no section
    // 5 is written.
    if (!record.meaningless.empty()) {
        html += "<h2>4. Risultati</h2>\n<p class=\"esito\">" + written(record.meaningless) +
                "</p>\n<p>Con questi dati il calcolo non descrive un dissabbiatore: la relazione non ne d\xC3\xA0"
                " il disegno.</p>\n";
    } else {
        html += resultsSection(report, record);
        html += drawings(record, width, depth);
    }
    html += kMethod;
    html +=
        "<section class=\"trascrizione\">\n<h2>Trascrizione del dialogo</h2>\n<p>Il dialogo come lo scrive il"
        " rapporto (-r), per gli atti.</p>\n";
    // A span over the whole report sends the transcript through the same escaping as the quoted
    // screens.
    html += block(report, Span{0, report.size()});
    html += "</section>\n</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace check
