// The small example design (examples/design/small.def) as a netlist, for
// reading its SPEF with a timing analyser.
module c (in1, out1, awk, neg);
  input in1;
  output out1;
  input awk;
  input neg;
  wire all_y, n1, n2, nodrv, mixed, \core_id_i[0] ;
  assign n1 = in1;
  assign out1 = n2;
  BUF b_N (.A(n1), .Y(all_y));
  BUF b_S (.A(nodrv), .Y(all_y));
  BUF b_FN (.A(nodrv), .Y(all_y));
  BUF b_FS (.A(\core_id_i[0] ), .Y(all_y));
  BUF b_W (.A(awk), .Y(all_y));
  BUF b_E (.A(mixed), .Y(all_y));
  BUF b_FW (.A(awk), .Y(all_y));
  BUF b_FE (.A(awk), .Y(all_y));
  SHIFTED s0 (.Z(n2));
  SHIFTED s1 (.Z(\core_id_i[0] ));
endmodule
