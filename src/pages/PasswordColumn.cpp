// A password column of the system page.
#include "pages/PasswordColumn.h"

#include "controls/BitButton.h"
#include "controls/EnglishEdit.h"
#include "model/Model.h"
#include "pages/ByteText.h"

namespace kel {

CPasswordColumn::CPasswordColumn(Model& model, PasswordKind kind, CEnglishEdit* oldEdit, CEnglishEdit* newEdit,
                                 CEnglishEdit* confirmEdit, CBitButton* modify)
    : m_model(model), m_kind(kind), m_old(oldEdit), m_new(newEdit), m_confirm(confirmEdit), m_modify(modify) {}

// Reads the device's password for this column's kind from the model each time, so every comparison
// uses the latest system block rather than a copy taken earlier.
QString CPasswordColumn::Stored() const {
    return FieldText(StoredPassword(m_model, m_kind));
}

void CPasswordColumn::Reset() {
    m_stored = Stored();
    for (CEnglishEdit* e : {m_old, m_new, m_confirm}) {
        e->clear();
    }
    m_typedOld.clear();
    m_typedNew.clear();
    m_typedConfirm.clear();
    // Only the old-password edit can open here, and only while connected; the new and confirm
    // edits and Modify stay shut until Evaluate finds each earlier step satisfied.
    m_old->setEnabled((m_model.connection.connected != 0));
    m_new->setEnabled(false);
    m_confirm->setEnabled(false);
    m_modify->setEnabled(false);
}

void CPasswordColumn::Evaluate() {
    m_stored = Stored();
    m_typedOld = m_old->text();
    m_typedNew = m_new->text();
    m_typedConfirm = m_confirm->text();
    // The steps chain: the old text must equal the stored password exactly, the new text must have
    // exactly PasswordLength(m_kind) characters, and the confirmation must equal the new text.
    const bool oldOk = (m_model.connection.connected != 0) && m_typedOld == m_stored;
    const bool newOk = oldOk && m_typedNew.size() == static_cast<qsizetype>(PasswordLength(m_kind));
    const bool confirmOk = newOk && m_typedConfirm == m_typedNew;
    m_new->setEnabled(oldOk);
    m_confirm->setEnabled(newOk);
    m_modify->setEnabled(confirmOk);
}

void CPasswordColumn::Reload() {
    // With nothing typed, only the stored text is refreshed and no edit opens; otherwise Evaluate
    // re-checks what is typed against the new block, which can close steps again.
    if (m_typedOld.isEmpty() && m_typedNew.isEmpty() && m_typedConfirm.isEmpty()) {
        m_stored = Stored();
    } else {
        Evaluate();
    }
}

bool CPasswordColumn::SendNewPassword(const CommandSink& send) {
    // Re-checks the edits first instead of trusting Modify's last state; the new password goes out
    // as its Latin-1 bytes.
    Evaluate();
    if (!m_modify->isEnabled()) {
        return false;
    }
    ChangePassword(m_model, send, m_kind, m_typedNew.toLatin1().toStdString());
    return true;
}

} // namespace kel
