#include "WLCore/wl_dynamic_structure.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/debug_log.h"
#include "WLCore/wl_error.h"

namespace wl {

namespace {

const char* const empty_text_misuse = "Invalid value for parameter: input, expected valid, non-empty, string.";

// The Nil that FindMember gives for a miss; nobody can change it, so any
// number of threads may share it.
const DynamicStructure& shared_nil() {
    static const DynamicStructure nil;
    return nil;
}

// Stand-ins returned after a fatal report, which never comes back; they only
// keep the compiler's control flow whole.
DynamicStructure& unreachable_value() {
    static DynamicStructure value;
    return value;
}

DynamicStructure::MemberMap& unreachable_members() {
    static DynamicStructure::MemberMap members;
    return members;
}

// The value GetMember gives for a miss, one per thread so that misses on
// several threads never see each other's writes. They are kept in a
// process-wide list, not as thread_local objects: a thread_local object with a
// destructor crashes at thread exit with the Windows build's thread library.
DynamicStructure& thread_miss() {
    thread_local DynamicStructure* miss = nullptr;
    if (!miss) {
        static std::mutex lock;
        static std::vector<std::unique_ptr<DynamicStructure>> values;
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(std::make_unique<DynamicStructure>());
        miss = values.back().get();
    }
    return *miss;
}

// Standard stream extraction, independent of whatever global locale the
// process might carry.
template <typename Number>
Number read_number(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    Number value{};
    stream >> value;
    return value;
}

// Truncation toward zero. Out-of-range and NaN values (possible through JSON)
// would be undefined behaviour in a plain cast, so they saturate.
std::int64_t float_to_integer(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr float limit = 9223372036854775808.0f;  // 2^63
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// A double rounded to the nearest float. Beyond the float range the plain
// conversion is undefined in C++, so the IEEE result is spelled out: up to
// half a step above the largest float it rounds down to it, else infinity.
float double_to_float(double value) {
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    constexpr double rounds_to_infinity = 0x1p128 - 0x1p103;
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::fabs(value) > largest) {
        const float rounded =
            std::fabs(value) < rounds_to_infinity ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
        return value < 0 ? -rounded : rounded;
    }
    return static_cast<float>(value);
}

// JSON integers go through a signed 32-bit integer: only the low 32 bits are
// kept, read as signed.
std::int64_t through_int32(std::uint64_t bits) {
    const auto low = static_cast<std::uint32_t>(bits);
    return static_cast<std::int32_t>(low);
}

void write_quoted(std::ostream& stream, const std::string& text) {
    static const char hex_digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(hex_digits[byte >> 4]);
                    out.push_back(hex_digits[byte & 0xF]);
                } else {
                    out.push_back(character);
                }
        }
    }
    out.push_back('"');
    stream << out;
}

void write_tabs(std::ostream& stream, int depth) {
    stream << std::string(static_cast<std::size_t>(depth), '\t');
}

}  // namespace

DynamicStructure::DynamicStructure() noexcept : kind_(NilType) {
    slot_.integer = 0;
}

DynamicStructure::DynamicStructure(const std::string& text) : DynamicStructure() {
    slot_.text = new std::string(text);
    kind_ = StringType;
}

DynamicStructure::DynamicStructure(const char* text) : DynamicStructure(std::string(text ? text : "")) {}

DynamicStructure::DynamicStructure(const DynamicStructure& other) : DynamicStructure() {
    CopyFrom(other);
}

DynamicStructure::DynamicStructure(DynamicStructure&& other) noexcept : kind_(other.kind_), slot_(other.slot_) {
    other.kind_ = NilType;
    other.slot_.integer = 0;
}

DynamicStructure& DynamicStructure::operator=(const DynamicStructure& other) {
    if (this != &other) {
        // Copied before the old value goes: `other` may live inside it.
        DynamicStructure copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DynamicStructure& DynamicStructure::operator=(DynamicStructure&& other) noexcept {
    if (this != &other) {
        const std::int32_t kind = other.kind_;
        const Slot slot = other.slot_;
        other.kind_ = NilType;
        other.slot_.integer = 0;
        Clear();
        kind_ = kind;
        slot_ = slot;
    }
    return *this;
}

DynamicStructure::~DynamicStructure() {
    Clear();
}

void DynamicStructure::CopyFrom(const DynamicStructure& other) {
    switch (other.kind_) {
        case StringType: slot_.text = new std::string(*other.slot_.text); break;
        case ArrayType: slot_.elements = new ElementList(*other.slot_.elements); break;
        case StructureType: slot_.members = new MemberMap(*other.slot_.members); break;
        default: slot_ = other.slot_; break;
    }
    kind_ = other.kind_;
}

void DynamicStructure::Clear() noexcept {
    switch (kind_) {
        case StringType: delete slot_.text; break;
        case ArrayType: delete slot_.elements; break;
        case StructureType: delete slot_.members; break;
        default: break;
    }
    kind_ = NilType;
    slot_.integer = 0;
}

void DynamicStructure::BecomeArray() {
    Clear();
    slot_.elements = new ElementList();
    kind_ = ArrayType;
}

void DynamicStructure::BecomeStructure() {
    Clear();
    slot_.members = new MemberMap();
    kind_ = StructureType;
}

// The setters' only users fill fresh Nil values; another kind is reported
// without ending the process and simply replaced.
void DynamicStructure::SetInteger(std::int64_t value) {
    if (kind_ != NilType && kind_ != IntegerType) {
        report_error(false, __FILE__, __LINE__,
                     "Expected NilType or IntegerType types in order to set a integer value.\n");
    }
    Clear();
    slot_.integer = value;
    kind_ = IntegerType;
}

void DynamicStructure::SetFloat(float value) {
    if (kind_ != NilType && kind_ != FloatType) {
        report_error(false, __FILE__, __LINE__, "Expected NilType or FloatType types in order to set a float value.\n");
    }
    Clear();
    slot_.floating = value;
    kind_ = FloatType;
}

void DynamicStructure::SetBoolean(bool value) {
    if (kind_ != NilType && kind_ != BooleanType) {
        report_error(false, __FILE__, __LINE__,
                     "Expected NilType or BooleanType types in order to set a booelean value.\n");
    }
    Clear();
    slot_.boolean = value ? 1 : 0;
    kind_ = BooleanType;
}

void DynamicStructure::SetString(const std::string& value) {
    if (kind_ != NilType && kind_ != StringType) {
        report_error(false, __FILE__, __LINE__,
                     "Expected NilType or StringType types in order to set a string value.\n");
    }
    // Built before the old value goes: `value` may be this value's own text.
    auto* text = new std::string(value);
    Clear();
    slot_.text = text;
    kind_ = StringType;
}

std::int64_t DynamicStructure::AsInteger() const {
    switch (kind_) {
        case NilType: return 0;
        case IntegerType: return slot_.integer;
        case FloatType: return float_to_integer(slot_.floating);
        case BooleanType: return slot_.boolean == 1 ? 1 : 0;
        case StringType:
            report_error(slot_.text->empty(), __FILE__, __LINE__, "%s", empty_text_misuse);
            return read_number<std::int64_t>(*slot_.text);
        default:
            report_error(true, __FILE__, __LINE__, "Cannot convert this type(%d) to an integer.\n", kind_);
            return 0;
    }
}

float DynamicStructure::AsFloat() const {
    if (kind_ != FloatType) {
        report_error(false, __FILE__, __LINE__,
                     "This is not an FloatType, type-safety required without implicit conversion.\n");
    }
    switch (kind_) {
        case NilType: return 0.0f;
        case IntegerType: return static_cast<float>(slot_.integer);
        case FloatType: return slot_.floating;
        case BooleanType: return slot_.boolean == 1 ? 1.0f : 0.0f;
        case StringType:
            report_error(slot_.text->empty(), __FILE__, __LINE__, "%s", empty_text_misuse);
            return read_number<float>(*slot_.text);
        default:
            report_error(true, __FILE__, __LINE__, "Cannot convert this type(%d) to a float.\n", kind_);
            return 0.0f;
    }
}

std::string DynamicStructure::AsString() const {
    if (kind_ != StringType) {
        report_error(false, __FILE__, __LINE__,
                     "This is not an StringType, type-safety required without implicit conversion.\n");
    }
    switch (kind_) {
        case NilType: return std::string();
        case IntegerType: return std::to_string(slot_.integer);
        case FloatType: {
            std::ostringstream stream;
            stream.imbue(std::locale::classic());
            stream << slot_.floating;
            return stream.str();
        }
        case BooleanType: return slot_.boolean == 1 ? "true" : "false";
        case StringType: return *slot_.text;
        default:
            report_error(true, __FILE__, __LINE__, "Cannot convert this type(%d) to a string.\n", kind_);
            return std::string();
    }
}

bool DynamicStructure::AsBoolean() const {
    switch (kind_) {
        case NilType: return false;
        case IntegerType: return slot_.integer != 0;
        // Compared as double: the float nearest 0.00001 lies just below it
        // and so still counts as zero.
        case FloatType: {
            const double value = slot_.floating;
            return !(value > -0.00001 && value < 0.00001);
        }
        case BooleanType: return slot_.boolean != 0;
        case StringType: return *slot_.text == "1" || *slot_.text == "true";
        default:
            report_error(true, __FILE__, __LINE__, "Cannot convert this type(%d) to a boolean.\n", kind_);
            return false;
    }
}

DynamicStructure& DynamicStructure::PushValue(const DynamicStructure& value) {
    if (kind_ != NilType && kind_ != ArrayType) {
        report_error(true, __FILE__, __LINE__, "UsageFault: Expected this DynamicStructure to be NilType or ArrayType.");
        return unreachable_value();
    }
    if (value.kind_ == NilType) {
        report_error(true, __FILE__, __LINE__, "Cannot push a Nil value into an array.\n");
        return unreachable_value();
    }
    DynamicStructure copy(value);
    if (kind_ == NilType) {
        BecomeArray();
    }
    slot_.elements->push_back(std::move(copy));
    return slot_.elements->back();
}

DynamicStructure& DynamicStructure::AddMember(const std::string& name, const DynamicStructure& value) {
    if (kind_ != NilType && kind_ != StructureType) {
        report_error(true, __FILE__, __LINE__,
                     "UsageFault: Expected this DynamicStructure to be NilType or StructureType.");
        return unreachable_value();
    }
    if (kind_ == StructureType && slot_.members->count(name) != 0) {
        report_error(true, __FILE__, __LINE__,
                     "UsageFault: Expected not to find a member with name \"%s\" already existing.", name.c_str());
        return unreachable_value();
    }
    DynamicStructure copy(value);
    if (kind_ == NilType) {
        BecomeStructure();
    }
    return slot_.members->emplace(name, std::move(copy)).first->second;
}

DynamicStructure& DynamicStructure::SetMember(const std::string& name, const DynamicStructure& value) {
    if (kind_ != NilType && kind_ != StructureType) {
        report_error(true, __FILE__, __LINE__,
                     "UsageFault: Expected this DynamicStructure to be NilType or StructureType.");
        return unreachable_value();
    }
    DynamicStructure copy(value);
    if (kind_ == NilType) {
        BecomeStructure();
    }
    DynamicStructure& member = (*slot_.members)[name];
    member = std::move(copy);
    return member;
}

const DynamicStructure& DynamicStructure::FindMember(const std::string& name) const {
    if (kind_ == NilType) {
        return shared_nil();
    }
    if (kind_ != StructureType) {
        report_error(true, __FILE__, __LINE__, "Expected this DynamicStructure to be an StructureType or a NilType.");
        return shared_nil();
    }
    const auto found = slot_.members->find(name);
    return found == slot_.members->end() ? shared_nil() : found->second;
}

DynamicStructure& DynamicStructure::GetMember(const std::string& name) {
    if (kind_ != StructureType) {
        report_error(true, __FILE__, __LINE__, "Expected this DynamicStructure to be a StructureType.");
        return unreachable_value();
    }
    const auto found = slot_.members->find(name);
    if (found != slot_.members->end()) {
        return found->second;
    }
    DynamicStructure& miss = thread_miss();
    miss.Clear();
    return miss;
}

DynamicStructure& DynamicStructure::GetElement(std::size_t index) {
    return const_cast<DynamicStructure&>(static_cast<const DynamicStructure&>(*this).GetElement(index));
}

const DynamicStructure& DynamicStructure::GetElement(std::size_t index) const {
    if (kind_ != ArrayType) {
        report_error(true, __FILE__, __LINE__, "UsageFault: Expected this DynamicStructure to be an ArrayType.\n");
        return unreachable_value();
    }
    if (index >= slot_.elements->size()) {
        report_error(true, __FILE__, __LINE__, "UsageFault: Expected index to be in bounds of array size.\n");
        return unreachable_value();
    }
    return (*slot_.elements)[index];
}

DynamicStructure::MemberMap& DynamicStructure::Members() {
    return const_cast<MemberMap&>(static_cast<const DynamicStructure&>(*this).Members());
}

const DynamicStructure::MemberMap& DynamicStructure::Members() const {
    if (kind_ != StructureType) {
        report_error(true, __FILE__, __LINE__, "UsageFault: Expected this DynamicStructure to be a StructureType.\n");
        return unreachable_members();
    }
    return *slot_.members;
}

std::size_t DynamicStructure::Size() const noexcept {
    switch (kind_) {
        case ArrayType: return slot_.elements->size();
        case StructureType: return slot_.members->size();
        default: return 0;
    }
}

DynamicStructure DynamicStructure::FromJson(const nlohmann::json& json) {
    return FromJsonAt(json, 0);
}

DynamicStructure DynamicStructure::FromJsonAt(const nlohmann::json& json, int depth) {
    DynamicStructure result;
    switch (json.type()) {
        case nlohmann::json::value_t::object:
            // Deeper nesting than any real reply would exhaust the stack of a
            // worker thread on the way in or out.
            if (depth >= max_json_depth) {
                break;
            }
            result.BecomeStructure();
            for (auto member = json.begin(); member != json.end(); ++member) {
                // A parsed object has unique names, so no duplicate arises.
                result.slot_.members->emplace(member.key(), FromJsonAt(member.value(), depth + 1));
            }
            break;
        case nlohmann::json::value_t::array:
            if (depth >= max_json_depth) {
                break;
            }
            result.BecomeArray();
            {
                std::size_t left_out = 0;
                for (const auto& element : json) {
                    DynamicStructure converted = FromJsonAt(element, depth + 1);
                    // An array holds no Nil: a null element is left out.
                    if (converted.IsNil()) {
                        ++left_out;
                    } else {
                        result.slot_.elements->push_back(std::move(converted));
                    }
                }
                if (left_out > 0) {
                    debug_log::write("[DynamicStructure::FromJson] left out " + std::to_string(left_out) +
                                         " null element(s) of a list of " + std::to_string(json.size()),
                                     log_mask::error);
                }
            }
            break;
        case nlohmann::json::value_t::boolean:
            result.SetBoolean(json.get<bool>());
            break;
        case nlohmann::json::value_t::number_float:
            result.SetFloat(double_to_float(json.get<double>()));
            break;
        case nlohmann::json::value_t::number_integer:
            result.SetInteger(through_int32(static_cast<std::uint64_t>(json.get<std::int64_t>())));
            break;
        case nlohmann::json::value_t::number_unsigned:
            result.SetInteger(through_int32(json.get<std::uint64_t>()));
            break;
        case nlohmann::json::value_t::string:
            result.SetString(json.get_ref<const std::string&>());
            break;
        default:  // null, and the parser's discarded and binary values
            break;
    }
    return result;
}

void DynamicStructure::Write(std::ostream& stream, int depth) const {
    switch (kind_) {
        case NilType: stream << "null"; break;
        case IntegerType: stream << std::to_string(slot_.integer); break;
        case FloatType:
            stream << std::fixed << std::setprecision(5);
            // JSON has no infinity or NaN; a file holding them could not be
            // read back at all.
            if (std::isfinite(slot_.floating)) {
                stream << slot_.floating;
            } else {
                stream << "null";
            }
            break;
        case BooleanType: stream << (slot_.boolean == 1 ? "true" : "false"); break;
        case StringType: write_quoted(stream, *slot_.text); break;
        case ArrayType: {
            stream << "[\n";
            const ElementList& elements = *slot_.elements;
            for (std::size_t index = 0; index < elements.size(); ++index) {
                write_tabs(stream, depth + 1);
                elements[index].Write(stream, depth + 1);
                stream << (index + 1 < elements.size() ? ",\n" : "\n");
            }
            write_tabs(stream, depth);
            stream << "]";
            break;
        }
        case StructureType: {
            stream << "{\n";
            std::size_t written = 0;
            const MemberMap& members = *slot_.members;
            for (const auto& member : members) {
                write_tabs(stream, depth + 1);
                write_quoted(stream, member.first);
                stream << ":";
                member.second.Write(stream, depth + 1);
                ++written;
                stream << (written < members.size() ? ",\n" : "\n");
            }
            write_tabs(stream, depth);
            stream << "}";
            break;
        }
        default: stream << "null"; break;
    }
}

std::ostream& operator<<(std::ostream& stream, const DynamicStructure& value) {
    value.Write(stream, 0);
    return stream;
}

}  // namespace wl
