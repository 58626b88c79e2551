// The worker's whole script is this function: the page starts its worker from the function's
// own text (a page opened from a folder may start no worker from a file).
function varnokeWorkerMain() {
