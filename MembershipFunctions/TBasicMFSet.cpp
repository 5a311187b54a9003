/*
 * Holds a fixed row of owned membership-function slots for one variable, each starting empty.
 * GetMF and SetMF first pass through CheckIndex, which refuses an index outside 0 to NumberOfMF -
 * 1 before any slot is touched. GetMemberships evaluates the slots only once every one of them is
 * filled.
 */
#include "MembershipFunctions/TBasicMFSet.h"

#include <cstddef>
#include <utility>

#include "Common/Raise.h"
#include "MembershipFunctions/Internal.h"

namespace mirk {

namespace {

[[noreturn]] void RefuseSlot(const char* message, const char* where) {
  Refuse(message, kInvalidParameter, where);
}

}  // namespace

TBasicMFSet::TBasicMFSet(const char* type, const char* name, int numberOfMF, double lowerBound,
                         double upperBound)
    : Name(detail::OptionalName(name)),
      Type(detail::OptionalName(type)),
      NumberOfMF(numberOfMF),
      LowerBound(lowerBound),
      UpperBound(upperBound) {
  // Checked before resize, since a negative count cast to size_t would become a huge size.
  if (numberOfMF < 0) RefuseSlot("Bad MF Number", "TBasicMFSet::TBasicMFSet");
  slots.resize(static_cast<std::size_t>(numberOfMF));
}

TBasicMFSet::~TBasicMFSet() = default;

TBasicMF* TBasicMFSet::GetMF(int index) {
  // Reuses the checked const overload; the const_cast only undoes the const that std::as_const
  // added to a non-const object.
  return const_cast<TBasicMF*>(std::as_const(*this).GetMF(index));
}

void TBasicMFSet::CheckIndex(int index, const char* where) const {
  if (index < 0 || index >= NumberOfMF) RefuseSlot("Bad MF Number", where);
}

const TBasicMF* TBasicMFSet::GetMF(int index) const {
  CheckIndex(index, "TBasicMFSet::GetMF");
  return slots[static_cast<std::size_t>(index)].get();
}

void TBasicMFSet::SetMF(int index, std::unique_ptr<TBasicMF>&& mf) {
  CheckIndex(index, "TBasicMFSet::SetMF");
  slots[static_cast<std::size_t>(index)] = std::move(mf);
}

void TBasicMFSet::GetMemberships(double x, std::span<double> destination) const {
  static constexpr const char* kWhere = "TBasicMFSet::GetMemberships";
  // Both checks run before the first write, so a refused call leaves destination untouched;
  // slots.size() equals NumberOfMF.
  if (destination.size() < slots.size()) RefuseSlot("Destination too short", kWhere);
  for (const auto& mf : slots) {
    if (mf == nullptr) RefuseSlot("MF slot empty", kWhere);
  }
  for (std::size_t i = 0; i < slots.size(); ++i) destination[i] = slots[i]->GetMembership(x);
}

bool operator==(const TBasicMFSet& a, const TBasicMFSet& b) {
  // NumberOfMF is not compared on its own; the two slot vectors, each as long as its count, go to
  // detail::SameSlots.
  return a.Name == b.Name && a.Type == b.Type && a.LowerBound == b.LowerBound &&
         a.UpperBound == b.UpperBound && detail::SameSlots(a.slots, b.slots);
}

}  // namespace mirk
