/*
 * Keeps one record per file of a batch run and renders it two ways: Line gives one sentence of
 * totals, and Json gives every file plus the totals. Both call Count, which walks files_ once, so
 * each reflects only the files added so far. Text goes through JsonString, and the enum fields go
 * through FormulaName and ProofJson.
 */
#include "cli/BatchSummary.h"

#include "engine/Utf8.h"
#include "res/Version.h"

namespace qff {

namespace {

const char* FormulaName(FormulaSource source) {
    switch (source) {
        case FormulaSource::kOwn:
            return "own";
        case FormulaSource::kPartial:
            return "partial";
        case FormulaSource::kDefault:
            // kDefault breaks to the final return, which also answers for any value the switch
            // does not list.
            break;
    }
    return "default";
}

// The proof of an own formula as the JSON gives it: a string, or null for none.
std::string ProofJson(FormulaProof proof) {
    switch (proof) {
        case FormulaProof::kCrc:
            return "\"crc\"";
        case FormulaProof::kStream:
            return "\"stream\"";
        case FormulaProof::kNone:
            break;
    }
    return "null";
}

// Count(1, "file", "files") gives "1 file", and Count(0, ...) gives "0 files".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Each file counts once in saved, stopped or failed, and saved wins over stopped. Only files with
// an extract enter the formula counts, so those can sum to fewer than the files.
BatchSummary::Totals BatchSummary::Count() const {
    Totals totals;
    for (const File& file : files_) {
        if (file.saved) {
            ++totals.saved;
        } else if (file.stopped) {
            ++totals.stopped;
        } else {
            ++totals.failed;
        }
        if (file.extract) {
            switch (file.extract->formula) {
                case FormulaSource::kOwn:
                    ++totals.own;
                    break;
                case FormulaSource::kPartial:
                    ++totals.partial;
                    break;
                case FormulaSource::kDefault:
                    ++totals.builtIn;
                    break;
            }
        }
    }
    return totals;
}

std::string BatchSummary::Line() const {
    const Totals t = Count();
    // Qualified because inside a member an unqualified Count would find the argument-less
    // BatchSummary::Count.
    std::string line = qff::Count(static_cast<int>(files_.size()), "file", "files") + ": " +
                       std::to_string(t.saved) + " repaired and saved, " +
                       std::to_string(t.failed) + " failed";
    // Left out at zero, so a run without a stop goes straight from the failures to "; formula:".
    if (t.stopped > 0) {
        line += ", " + std::to_string(t.stopped) + " stopped";
    }
    line += "; formula: " + std::to_string(t.own) + " own, " + std::to_string(t.partial) +
            " partly recovered, " + std::to_string(t.builtIn) + " built-in default";
    return line;
}

std::string BatchSummary::JsonString(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const Utf8Char character = DecodeUtf8(text, i); character.valid) {
            out.append(text, i, character.length);
            i += character.length;
        } else {
            out += "\\ufffd";
            ++i;
        }
    }
    return out + "\"";
}

std::string BatchSummary::Json() const {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string json =
        "{\n  \"program\": \"quillmark-fix\",\n  \"version\": " + JsonString(version::kText) +
        ",\n  \"files\": [";
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const File& file = files_[i];
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"input\": " + JsonString(file.input);
        // A file that was not saved gets null rather than its empty output string.
        json += ", \"output\": " + (file.saved ? JsonString(file.output) : std::string("null"));
        json += std::string(", \"repaired\": ") + flag(file.extract.has_value());
        json += std::string(", \"saved\": ") + flag(file.saved);
        json += std::string(", \"stopped\": ") + flag(file.stopped);
        if (file.extract) {
            json += std::string(", \"formula\": \"") + FormulaName(file.extract->formula) + "\"";
            json += ", \"proof\": " + ProofJson(file.extract->proof);
            json += ", \"salvaged\": " + std::to_string(file.extract->salvaged);
            json += ", \"left_out\": " + std::to_string(file.extract->leftOut);
        } else {
            json += ", \"formula\": null, \"proof\": null, \"salvaged\": null, \"left_out\": null";
        }
        json += "}";
    }
    const Totals t = Count();
    // An empty list closes right after its bracket ("files": [],). Otherwise the bracket goes on
    // its own indented line.
    json += files_.empty() ? "],\n" : "\n  ],\n";
    json += "  \"totals\": {\"files\": " + std::to_string(files_.size()) +
            ", \"saved\": " + std::to_string(t.saved) +
            ", \"failed\": " + std::to_string(t.failed) +
            ", \"stopped\": " + std::to_string(t.stopped) + ", \"own\": " + std::to_string(t.own) +
            ", \"partial\": " + std::to_string(t.partial) +
            ", \"default\": " + std::to_string(t.builtIn) + "}\n}\n";
    return json;
}

}  // namespace qff
