#pragma once
// JsonWriter: the web view's JSON built by appends into one buffer, the commas and the nesting
// kept by the writer, so that an answer's code says only which keys and values it holds. Texts
// are written as the JSON Lines export writes them (exports::AppendJsonString), numbers as the
// CSV table does (core::AppendNumberText).
//   w.BeginObject().Key("name").String("MQTT").Key("sent").Integer(497).EndObject()
//     => {"name": "MQTT", "sent": 497}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class JsonWriter final {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);

  JsonWriter& String(std::string_view text);
  // null for none.
  JsonWriter& StringOrNull(const std::optional<std::string>& text);
  // JSON has no infinity or NaN: those are null.
  JsonWriter& Number(double value);
  JsonWriter& Integer(std::int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // A value that is JSON already (a record's JSON Lines object).
  JsonWriter& Raw(std::string_view json);

  const std::string& Text() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  // The comma before a value, unless it is the first of its object or array or follows its key.
  void BeforeValue();

  std::string out_;
  std::vector<bool> has_items_;  // one per open object or array
  bool after_key_ = false;
};

}  // namespace web
