/*
 * Fills and copies the description of one result column, and reports whether its three names could
 * be stored.
 */
#include "wire/column_description.h"

namespace vordo {

bool ColumnDescription::Set(const String& n, uint32_t len, int32_t nullable, const String& own, uint32_t prec,
                            int16_t sc, const String& tab, int32_t type, bool upd) {
    length = len;
    nullability = nullable;
    precision = prec;
    scale = sc;
    sqlType = type;
    updatable = upd;
    // The numbers are already replaced here; a failed string ends the chain, so the later ones
    // keep their old text.
    return name.SetString(n) && owner.SetString(own) && table.SetString(tab);
}

bool ColumnDescription::CopyFrom(const ColumnDescription& o) {
    return Set(o.name, o.length, o.nullability, o.owner, o.precision, o.scale, o.table, o.sqlType, o.updatable);
}

uint32_t ColumnDescription::EffectivePrecision() const {
    // SQL_LONGVARCHAR, SQL_CHAR, SQL_VARCHAR
    return (sqlType == -1 || sqlType == 1 || sqlType == 12) ? length : precision;
}

}  // namespace vordo
