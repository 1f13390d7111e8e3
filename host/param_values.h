#pragma once
// Parameter values as users and project files give them: finding a parameter
// by id or name, reading a value in the parameter's own terms and checking it
// against what the plug-in declared.
//
// Values: a slider takes a number within its valid range; a popup an entry
// number (1 to the number of entries in its text) or an entry's text; a check
// box on, off, 1 or 0; a colour "red,green,blue" with bytes 0 to 255.

#include <string>
#include <vector>

#include "host/effect_host.h"

// A parameter by id (a whole number) or by its name or check-box label; -1
// with a reason when there is none, the name is shared, or the parameter
// holds no value (the input layer, group starts and ends).
int findParameter(const std::vector<ParamDeclaration>& params, const std::string& key, std::string* problem);
// The index of the parameter with that id, or -1.
int indexOfId(const std::vector<ParamDeclaration>& params, int32_t id);

bool parseParamValue(const ParamDeclaration& param, const std::string& text, ParamValue* value,
                     std::string* problem);
// The numbers a project keeps (one, or three for a colour) as a value.
bool checkParamNumbers(const ParamDeclaration& param, const std::vector<double>& numbers, ParamValue* value,
                       std::string* problem);
// False for a parameter declared as one that cannot vary in time: it takes
// one value and no keys. The reason why, for one that has keys.
bool canVaryInTime(const ParamDeclaration& param);
std::string timeInvariant(const ParamDeclaration& param);
// The numbers a project keeps for a value.
std::vector<double> paramNumbers(const ParamDeclaration& param, const ParamValue& value);
