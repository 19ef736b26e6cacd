<?php
// Status logic shell of the collector: evaluates one code block at a time from standard input
// and prints the statuses the block returns, then READY.

$IN = fopen('php://stdin', 'r');
$OUT = fopen('php://stdout', 'w');

function returnREADYMarker()
{
    global $OUT;
    fwrite($OUT, "READY\n");
    fflush($OUT);
}

// A line break in a description would start a result line of its own: written as a blank.
function returnREStatus($re, $re_status, $re_desc)
{
    global $OUT;
    fwrite($OUT, "RE " . $re . " " . $re_status . " " . str_replace(array("\r", "\n"), ' ', (string)$re_desc) . "\n");
    fflush($OUT);
}

function returnINDStatus($ind, $ind_status, $ind_desc)
{
    global $OUT;
    fwrite($OUT, "IND " . $ind . " " . $ind_status . " " . str_replace(array("\r", "\n"), ' ', (string)$ind_desc) . "\n");
    fflush($OUT);
}

function compareStatus($gStatus, $status, $des_status, $old_status)
{
    if ($old_status !== $status)
        returnREStatus($gStatus, $status, $des_status);
}

function readLineFromDesc($fd)
{
    return fgets($fd);
}

function processCode($code)
{
    try {
        eval($code);
    } catch (Throwable $e) {
        fwrite(STDERR, get_class($e) . ': ' . $e->getMessage() . "\n");
    }
}

returnREADYMarker();
$inBlock = false;
$code = '';
while (($line = readLineFromDesc($IN)) !== false) {
    if (!$inBlock) {
        $at = strpos($line, '<?php');
        if ($at !== false) {
            $inBlock = true;
            $code = substr($line, $at + 5);
        } elseif (strpos($line, 'quit') !== false) {
            break;
        }
        continue;
    }
    $at = strpos($line, '?>');
    if ($at !== false) {
        $code .= substr($line, 0, $at);
        $inBlock = false;
        processCode($code);
        returnREADYMarker();
        $code = '';
    } else {
        $code .= $line;
    }
}
fclose($IN);
fclose($OUT);
