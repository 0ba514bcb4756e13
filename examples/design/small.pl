UCLA pl 1.0

b_N 10 20 : N
b_S 10 20 : S
b_FN 10 20 : FN /FIXED
b_FS 10 20 : FS
b_W 10 20 : W
b_E 10 20 : E
b_FW 10 20 : FW
b_FE 10 20 : FE
s0 0 0 : N
s1 1 0 : FS
in1 5 0.2 : N /FIXED
out1 30.2 10 : N /FIXED
awk 584.5935 584.5935 : N /FIXED
neg -584.5935 -0.0015 : N /FIXED_NI
