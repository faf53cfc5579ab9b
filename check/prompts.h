// The dialogue's data requests: each prompt as the program shows it, and
// what the relazione says of it.
#pragma once

namespace check {

struct Prompt {
    const char* text;    // as shown, before the "? " and the answer
    const char* symbol;  // the quantity's name
    const char* unit;
    const char* range;   // the range the prompt gives, or ""
    const char* what;    // the prompt's words for the quantity
};

inline constexpr Prompt kInflowPrompt{"Portata in ingresso Q[l/s]=", "Q", "l/s", "", "Portata in ingresso"};
inline constexpr Prompt kReductionPrompt{"Velocita' di riduzione da garantire (0.30-0.50 m/s), u[m/s]=", "u", "m/s",
                                         "0.30-0.50", "Velocita' di riduzione da garantire"};
inline constexpr Prompt kWidthPrompt{"Larghezza utile del dissabbiatore B[m]=", "B", "m", "",
                                     "Larghezza utile del dissabbiatore"};
inline constexpr Prompt kDepthPrompt{"Altezza utile del dissabbiatore H[m]=", "H", "m", "",
                                     "Altezza utile del dissabbiatore"};
inline constexpr Prompt kDiameterPrompt{"Diametro particella da considerare (0.4-0.5 mm), D[mm]", "D", "mm", "0.4-0.5",
                                        "Diametro particella da considerare"};
inline constexpr Prompt kWeightPrompt{"Peso specifico della particella (25-26.5 kN/m^3), GS[kN/m^3]=", "GS",
                                      "kN/m^3", "25-26.5", "Peso specifico della particella"};

}  // namespace check
