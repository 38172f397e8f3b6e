#!/usr/bin/perl
# Writes a small IP geolocation database for the tests.
#   write_mmdb.pl OUT.mmdb IP_VERSION TYPE DESCRIPTION < records
# Each input line is a network and its record as JSON, separated by a TAB:
#   192.0.2.0/24<TAB>{"latitude":59.33,"longitude":18.06,"city":"Stockholm"}
# Coordinates are written as doubles, maps as maps, everything else as text;
# a key is one type in the whole database (one layout per database).
use strict;
use warnings;
use JSON::PP;
use MaxMind::DB::Writer::Tree;

my ($out, $ip_version, $type, $description) = @ARGV;
die "usage: $0 OUT.mmdb IP_VERSION TYPE DESCRIPTION < records\n" unless defined $description;

my %types;
my @records;
while (my $line = <STDIN>) {
    chomp $line;
    next if $line eq '';
    my ($network, $json) = split /\t/, $line, 2;
    my $data = decode_json($json);
    note_types($data);
    push @records, [$network, $data];
}

sub note_types {
    my ($map) = @_;
    for my $key (keys %$map) {
        my $value = $map->{$key};
        if (ref $value eq 'HASH') {
            $types{$key} = 'map';
            note_types($value);
        } elsif ($key eq 'latitude' || $key eq 'longitude') {
            $types{$key} = 'double';
        } elsif (($types{$key} // '') ne 'map') {
            $types{$key} = 'utf8_string';
        }
    }
}

my $tree = MaxMind::DB::Writer::Tree->new(
    ip_version               => $ip_version,
    record_size              => 24,
    database_type            => $type,
    languages                => ['en'],
    description              => {en => $description},
    remove_reserved_networks => 0,
    map_key_type_callback    => sub { $types{$_[0]} // 'utf8_string' },
);
$tree->insert_network($_->[0], $_->[1]) for @records;
open my $fh, '>:raw', $out or die "$out: $!\n";
$tree->write_tree($fh);
close $fh or die "$out: $!\n";
