one
twothree
after