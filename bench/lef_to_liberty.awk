# A Liberty library of a LEF's cells: every signal pin, inputs of 1.5 fF, for
# a timing analyser to read a design's wires (bench/spef.sh).
BEGIN {
    print "library (lef) {\n  delay_model : table_lookup;\n  time_unit : \"1ps\";"
    print "  capacitive_load_unit (1, ff);\n  pulling_resistance_unit : \"1ohm\";"
    print "  voltage_unit : \"1V\";\n  current_unit : \"1mA\";\n  nom_voltage : 1.0;"
    split("rise fall", edges, " ")
    for (e in edges) {
        printf "  input_threshold_pct_%s : 50;\n  output_threshold_pct_%s : 50;\n", edges[e], edges[e]
        printf "  slew_lower_threshold_pct_%s : 20;\n  slew_upper_threshold_pct_%s : 80;\n", edges[e], edges[e]
    }
}
$1 == "MACRO" { macro = $2; pins = "" }
$1 == "PIN" && macro != "" && pin == "" { pin = $2; direction = "input"; power = 0 }
$1 == "DIRECTION" && pin != "" { direction = $2 == "OUTPUT" ? "output" : $2 == "INOUT" ? "inout" : "input" }
$1 == "USE" && pin != "" { power = $2 == "POWER" || $2 == "GROUND" }
$1 == "END" && pin != "" && $2 == pin {
    if (!power) pins = pins "    pin (" pin ") { direction : " direction ";" (direction == "input" ? " capacitance : 1.5;" : "") " }\n"
    pin = ""
}
$1 == "END" && macro != "" && $2 == macro { printf "  cell (%s) {\n%s  }\n", macro, pins; macro = "" }
END { print "}" }
