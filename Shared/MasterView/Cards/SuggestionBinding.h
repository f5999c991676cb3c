// The one write path of the suggestion card's five inputs (influence, both targets, loudness
// mode, dynamics preservation): the session is copied, the field set, the copy written (one
// history step per burst of edits), and the model told, which recomputes the suggestion when the
// song profile is usable and otherwise only stores the plug-in state. Main thread only.
#pragma once

#include "MasterModel.h"

#include <utility>

namespace kovix::view {

template <class Field>
void writeSuggestionInput(workflow::MasterModel& model, Field models::Session::*field,
                          Field value) {
    models::Session edited = model.session();
    edited.*field = std::move(value);
    model.setSession(std::move(edited));
    model.suggestionChanged();
}

} // namespace kovix::view
