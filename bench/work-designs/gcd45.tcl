read_liberty nangate45.lib
read_verilog gcd45.v
link_design gcd
read_spef @SPEF@
create_clock -name clk -period 5 [get_ports clk]
set_input_delay 0 -clock clk [delete_from_list [all_inputs] [get_ports clk]]
set_output_delay 0 -clock clk [all_outputs]
report_checks -path_delay max -format end -group_count 100000 -endpoint_count 1 -digits 5
