Greetings to
all the sceners
out there
