# A Liberty library of a LEF's cells that times, a stand-in for a library's
# own: every signal pin, inputs of 1.5 fF; from each input to each output an
# arc of 20 ps plus 1 ps a fF of load (a transition of 10 ps plus 2 ps a fF);
# in a sequential cell (a flip-flop or latch, told by its clock pin CK, CLK,
# G or GN) the outputs switch on the clock's rising edge and the other inputs
# are checked against it (30 ps of setup and 10 of hold). Arcs are
# positive-unate, so that a clock through buffers stays one edge. Keywords are
# read in any case; power and ground pins (USE POWER or GROUND) are no signals.
BEGIN {
    print "library (lef) {\n  delay_model : table_lookup;\n  time_unit : \"1ps\";"
    print "  capacitive_load_unit (1, ff);\n  pulling_resistance_unit : \"1ohm\";"
    print "  voltage_unit : \"1V\";\n  current_unit : \"1mA\";\n  nom_voltage : 1.0;"
    split("rise fall", edges, " ")
    for (e in edges) {
        printf "  input_threshold_pct_%s : 50;\n  output_threshold_pct_%s : 50;\n", edges[e], edges[e]
        printf "  slew_lower_threshold_pct_%s : 20;\n  slew_upper_threshold_pct_%s : 80;\n", edges[e], edges[e]
    }
    print "  lu_table_template (load) {\n    variable_1 : total_output_net_capacitance;"
    print "    index_1 (\"0, 100\");\n  }"
}
function arc(related, type) {
    return "      timing () {\n        related_pin : \"" related "\";\n" type \
        "        cell_rise (load) { values (\"20, 120\"); }\n" \
        "        cell_fall (load) { values (\"20, 120\"); }\n" \
        "        rise_transition (load) { values (\"10, 210\"); }\n" \
        "        fall_transition (load) { values (\"10, 210\"); }\n      }\n"
}
function check(related, type, value) {
    return "      timing () {\n        related_pin : \"" related "\";\n        timing_type : " type ";\n" \
        "        rise_constraint (scalar) { values (\"" value "\"); }\n" \
        "        fall_constraint (scalar) { values (\"" value "\"); }\n      }\n"
}
toupper($1) == "MACRO" { macro = $2; count = 0; clock = "" }
toupper($1) == "PIN" && macro != "" && pin == "" { pin = $2; direction = "input"; power = 0 }
function word(text) { text = toupper(text); sub(/;$/, "", text); return text }
toupper($1) == "DIRECTION" && pin != "" {
    d = word($2); direction = d == "OUTPUT" ? "output" : d == "INOUT" ? "inout" : "input"
}
toupper($1) == "USE" && pin != "" { power = word($2) == "POWER" || word($2) == "GROUND" }
toupper($1) == "END" && pin != "" && $2 == pin {
    if (!power) {
        names[++count] = pin
        directions[count] = direction
        up = toupper(pin)
        if (direction == "input" && (up == "CK" || up == "CLK" || up == "G" || up == "GN")) clock = pin
    }
    pin = ""
}
toupper($1) == "END" && macro != "" && $2 == macro {
    printf "  cell (%s) {\n", macro
    for (i = 1; i <= count; ++i) {
        if (directions[i] == "input") {
            printf "    pin (%s) {\n      direction : input;\n      capacitance : 1.5;\n", names[i]
            if (names[i] == clock) printf "      clock : true;\n"
            else if (clock != "") printf "%s%s", check(clock, "setup_rising", 30), check(clock, "hold_rising", 10)
            printf "    }\n"
        } else {
            printf "    pin (%s) {\n      direction : %s;\n", names[i], directions[i]
            if (clock != "") {
                printf "%s", arc(clock, "        timing_type : rising_edge;\n")
            } else {
                for (j = 1; j <= count; ++j)
                    if (directions[j] == "input") printf "%s", arc(names[j], "        timing_sense : positive_unate;\n")
            }
            printf "    }\n"
        }
    }
    printf "  }\n"
    macro = ""
}
END { print "}" }
