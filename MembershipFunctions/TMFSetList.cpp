/*
 * Keeps one owned MF set slot per represented variable, all empty at first. CheckIndex tests every
 * access against VariablesRepresented before the slot vector is indexed.
 */
#include "MembershipFunctions/TMFSetList.h"

#include <cstddef>
#include <utility>

#include "Common/Raise.h"
#include "MembershipFunctions/Internal.h"

namespace mirk {

namespace {

[[noreturn]] void RefuseSetNumber(const char* where) {
  Refuse("Invalid MF set number", where);
}

}  // namespace

TMFSetList::TMFSetList(int variablesRepresented, const char* listName)
    : VariablesRepresented(variablesRepresented), ListName(detail::OptionalName(listName)) {
  // Refused before resize, where a negative count would turn into a huge size_t.
  if (variablesRepresented < 0) RefuseSetNumber("TMFSetList::TMFSetList");
  slots.resize(static_cast<std::size_t>(variablesRepresented));
}

TMFSetList::~TMFSetList() = default;

TBasicMFSet* TMFSetList::GetMFSet(int index) {
  // Delegates to the checked const overload; the const_cast only undoes the const added by
  // std::as_const.
  return const_cast<TBasicMFSet*>(std::as_const(*this).GetMFSet(index));
}

void TMFSetList::CheckIndex(int index, const char* where) const {
  if (index < 0 || index >= VariablesRepresented) RefuseSetNumber(where);
}

const TBasicMFSet* TMFSetList::GetMFSet(int index) const {
  CheckIndex(index, "TMFSetList::GetMFSet");
  return slots[static_cast<std::size_t>(index)].get();
}

void TMFSetList::SetMFSet(int index, std::unique_ptr<TBasicMFSet>&& set) {
  CheckIndex(index, "TMFSetList::SetMFSet");
  slots[static_cast<std::size_t>(index)] = std::move(set);
}

bool operator==(const TMFSetList& a, const TMFSetList& b) {
  // VariablesRepresented is not compared separately; it equals each slot vector's length.
  return a.ListName == b.ListName && detail::SameSlots(a.slots, b.slots);
}

}  // namespace mirk
