#pragma once
// The one JSON-shaped value of the client: settings files, the service's
// settings and browser-support replies and the built-in browser-support
// table are all held in it.
//
// Misusing a value (converting a container to a scalar, reading a member of
// an array, ...) is a contract violation that ends the process through
// report_error. Code that reads outside data therefore tests the kind first
// with GetType / the Is... tests and Size, which never end anything.
// FindMember never ends anything on a structure or a NilType, but on any
// other kind (a text, an array, ...) it ends the process like the rest: ask
// it of outside data only after IsStructure.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wl {

class DynamicStructure {
public:
    // The numbers are part of the interface: misuse reports print them.
    enum Type : std::int32_t {
        NilType = 0,
        IntegerType = 1,
        FloatType = 2,
        BooleanType = 3,
        StringType = 4,
        ArrayType = 5,
        StructureType = 6,
    };

    using ElementList = std::vector<DynamicStructure>;
    using MemberMap = std::unordered_map<std::string, DynamicStructure>;

    DynamicStructure() noexcept;
    DynamicStructure(const std::string& text);
    DynamicStructure(const char* text);
    // Any integer type except bool; bool gets its own kind below.
    template <typename Integer,
              typename std::enable_if<std::is_integral<Integer>::value && !std::is_same<Integer, bool>::value,
                                      int>::type = 0>
    DynamicStructure(Integer value) noexcept : DynamicStructure() {
        kind_ = IntegerType;
        slot_.integer = static_cast<std::int64_t>(value);
    }
    // Exactly bool: a pointer or a floating-point number must not silently
    // become a boolean.
    template <typename Boolean, typename std::enable_if<std::is_same<Boolean, bool>::value, int>::type = 0>
    DynamicStructure(Boolean value) noexcept : DynamicStructure() {
        kind_ = BooleanType;
        slot_.boolean = value ? 1 : 0;
    }
    DynamicStructure(const DynamicStructure& other);
    DynamicStructure(DynamicStructure&& other) noexcept;
    DynamicStructure& operator=(const DynamicStructure& other);
    DynamicStructure& operator=(DynamicStructure&& other) noexcept;
    ~DynamicStructure();

    // Builds a value from one parsed JSON value. Never ends the process,
    // whatever the JSON holds: a null inside an array is left out (an array
    // holds no NilType element; the debug log says how many) and containers
    // nested deeper than max_json_depth become NilType (left out of arrays
    // likewise).
    static DynamicStructure FromJson(const nlohmann::json& json);
    static constexpr int max_json_depth = 512;

    // Kind tests; none of them reports anything.
    Type GetType() const noexcept { return static_cast<Type>(kind_); }
    bool IsNil() const noexcept { return kind_ == NilType; }
    bool IsInteger() const noexcept { return kind_ == IntegerType; }
    bool IsFloat() const noexcept { return kind_ == FloatType; }
    bool IsBoolean() const noexcept { return kind_ == BooleanType; }
    bool IsString() const noexcept { return kind_ == StringType; }
    bool IsArray() const noexcept { return kind_ == ArrayType; }
    bool IsStructure() const noexcept { return kind_ == StructureType; }

    // In-place setters: release the old value and store the new one.
    void SetInteger(std::int64_t value);
    void SetFloat(float value);
    void SetBoolean(bool value);
    void SetString(const std::string& value);

    // Conversions; the receiver is not changed. Arrays and structures are a
    // fatal misuse, and so is an empty text for AsInteger and AsFloat.
    std::int64_t AsInteger() const;
    float AsFloat() const;
    std::string AsString() const;
    bool AsBoolean() const;

    // Containers. A NilType receiver of PushValue / AddMember / SetMember
    // becomes an empty array / structure first.
    DynamicStructure& PushValue(const DynamicStructure& value);
    DynamicStructure& AddMember(const std::string& name, const DynamicStructure& value);
    DynamicStructure& SetMember(const std::string& name, const DynamicStructure& value);
    // StructureType and NilType receivers only (any other kind ends the
    // process). A miss, or a NilType receiver, gives a shared NilType that
    // is never changed.
    const DynamicStructure& FindMember(const std::string& name) const;
    // StructureType receivers only. A miss gives a NilType of this thread
    // that is reset at every miss: what is written into it is not kept.
    DynamicStructure& GetMember(const std::string& name);
    DynamicStructure& GetElement(std::size_t index);
    const DynamicStructure& GetElement(std::size_t index) const;
    // The members, in the map's own order (neither sorted nor by insertion).
    MemberMap& Members();
    const MemberMap& Members() const;

    // Elements of an array, members of a structure, else 0.
    std::size_t Size() const noexcept;
    void Clear() noexcept;

    // Tab-indented JSON text, no final line feed. Leaves the stream in fixed
    // notation with precision 5 once a float has been written.
    friend std::ostream& operator<<(std::ostream& stream, const DynamicStructure& value);

private:
    union Slot {
        std::int64_t integer;
        float floating;
        std::uint8_t boolean;
        std::string* text;
        ElementList* elements;
        MemberMap* members;
    };

    static DynamicStructure FromJsonAt(const nlohmann::json& json, int depth);
    void CopyFrom(const DynamicStructure& other);
    void BecomeArray();
    void BecomeStructure();
    void Write(std::ostream& stream, int depth) const;

    std::int32_t kind_;
    Slot slot_;
};

}  // namespace wl
