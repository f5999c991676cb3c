// Parsing document text for the readers of SessionJson.h. nlohmann's own parser hands over a
// number written with a fraction or an exponent, and an integer beyond 64 bits, as a double:
// an integer field would then judge a rounded value (-2^63 - 1 and -2^63 - 0.5 both read as
// -2^63, 1.0000000000000001 as 1). Here every number whose text is whole and fits 64 bits gets
// its integer form instead, so a double that reaches an integer field is not whole in the text.
#include "SessionJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovix::models {

namespace {

using Json = nlohmann::json;

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The integer a JSON number text stands for, when it is whole and fits as an integer token
// would: signed 64-bit when negative, unsigned 64-bit otherwise. The lexer has checked the
// grammar -?int(.frac)?([eE][+-]?exp)?, but hands the text over with the process locale's
// decimal point in place of the full stop, so any one character may separate the fraction.
std::optional<Json> wholeNumber(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    std::string digits; // significant digits; the value is digits * 10^scale
    std::int64_t scale = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) digits += text[i];
    if (i < text.size() && text[i] != 'e' && text[i] != 'E') {
        for (++i; i < text.size() && isDigit(text[i]); ++i, --scale) digits += text[i];
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        std::int64_t exponent = 0; // saturated: far beyond any 20-digit integer either way
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        scale += negativeExponent ? -exponent : exponent;
    }
    if (i != text.size()) return std::nullopt; // not a form this reads: stays a double
    digits.erase(0, digits.find_first_not_of('0'));
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    if (digits.empty()) return negative ? Json(std::int64_t{0}) : Json(std::uint64_t{0});
    if (scale < 0 || std::int64_t(digits.size()) + scale > 20) return std::nullopt;

    std::uint64_t magnitude = 0;
    for (char digit : digits) {
        if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
            __builtin_add_overflow(magnitude, std::uint64_t(digit - '0'), &magnitude))
            return std::nullopt;
    }
    for (std::int64_t k = 0; k < scale; ++k) {
        if (__builtin_mul_overflow(magnitude, 10u, &magnitude)) return std::nullopt;
    }
    if (!negative) return Json(magnitude);
    constexpr std::uint64_t smallestMagnitude = std::uint64_t{1} << 63;
    if (magnitude > smallestMagnitude) return std::nullopt;
    return Json(magnitude == smallestMagnitude ? INT64_MIN : -std::int64_t(magnitude));
}

// Builds the value tree from the parser's events, as nlohmann's own parser does (a repeated
// key keeps its last value), with the number rule above.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    Json document;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t& text) override {
        if (std::optional<Json> whole = wholeNumber(text)) return add(std::move(*whole));
        return add(value);
    }
    bool string(string_t& value) override { return add(std::move(value)); }
    // Only binary formats produce these; JSON text never does.
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        throw DecodingError({}, error.what());
    }

private:
    // Puts a value into the innermost open container, or makes it the document. Pointers to
    // open containers stay valid: only the innermost one grows.
    Json* place(Json&& value) {
        if (open_.empty()) {
            document = std::move(value);
            return &document;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        Json& slot = container[key_];
        slot = std::move(value);
        return &slot;
    }
    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<Json*> open_;
    std::string key_;
};

} // namespace

nlohmann::json parseDocument(std::string_view text) {
    // nlohmann's lexer takes a NUL byte for the end of the input and would ignore the rest.
    if (text.find('\0') != std::string_view::npos)
        throw DecodingError({}, "the document holds a NUL byte");
    DocumentBuilder builder;
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& error) {
        throw DecodingError({}, error.what());
    }
    return std::move(builder.document);
}

} // namespace kovix::models
