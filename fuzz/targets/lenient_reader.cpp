// The reader's two modes on one record: whatever reads strictly reads the
// same leniently, and what fails leniently fails strictly too, since the
// lenient mode only forgives optional values.
#include <boost/json/monotonic_resource.hpp>

#include "fuzz_support.hpp"
#include "trackwire/json/document.hpp"
#include "trackwire/json/fields.hpp"

namespace {

using trackwire::json::Reader;

struct Credit {
  std::string name;
  std::optional<std::int32_t> share;
  friend bool operator==(const Credit&, const Credit&) = default;
};

struct Release {
  std::uint64_t id = 0;
  std::optional<std::string> title;
  std::optional<std::vector<Credit>> credits;
  std::vector<std::optional<double>> gains;
  std::optional<std::map<std::string, std::string>> links;
  bool hidden = false;
  friend bool operator==(const Release&, const Release&) = default;
};

bool read_value(Reader& r, const boost::json::value& v, Credit& out) {
  using F = trackwire::json::Fields<Credit>;
  static const trackwire::json::FieldTable<Credit> table{
      F::member<&Credit::name>("name"),
      F::member<&Credit::share>("share"),
      F::check_optional<trackwire::json::AnyObject>("extra"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

bool read_value(Reader& r, const boost::json::value& v, Release& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.optional(*o, "title", out.title) &&
         r.optional(*o, "credits", out.credits) && r.if_present(*o, "gains", out.gains) &&
         r.optional(*o, "links", out.links) && r.if_present(*o, "hidden", out.hidden) &&
         r.required(*o, "id", out.id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using trackwire::json::Mode;
  const auto text = tolvena::fuzz::text(data, size);
  auto strict = trackwire::json::read_text<Release>(text, Mode::strict);
  auto lenient = trackwire::json::read_text<Release>(text, Mode::lenient);
  if (strict) {
    FUZZ_CHECK(lenient.has_value());
    FUZZ_CHECK(*lenient == *strict);
  }
  if (!lenient) {
    FUZZ_CHECK(!strict.has_value());
    FUZZ_CHECK(!lenient.error().what().empty());
  }
  return 0;
}
